// The commands of ssparse over one session with the plug-in module, loaded when first needed.
#pragma once

#include <cstddef>
#include <iostream>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_config.h"
#include "check_session.h"
#include "element_kinds.h"
#include "fixes.h"
#include "folder_walk.h"
#include "json_escape.h"
#include "options.h"
#include "script_source.h"
#include "sp_session.h"
#include "text_encoding.h"
#include "tool_io.h"

namespace ssp::cli {

using ssp::Cp932Decoder;

// The module built beside the tool, else the installed one.
std::string DefaultPluginPath();

// Gives the module the lead-byte set asked for. On Linux the module derives it from the locale
// when it is loaded; on Windows the system's ANSI code page holds.
void ChooseCodePage(const std::string& codepage);

class Tool {
 public:
  Tool(const Options& options, std::string terminal)
      : options_(options), terminal_(std::move(terminal)) {}

  int Parse();
  int Check();
  int Show();
  int Match();
  int GetParam();
  int EscParam();
  int Patterns();
  int Info();
  int Lsp();
  int Report();

 private:
  // The session with the module, loaded at the first command that needs it.
  ssp::druvo::SpSession& Session();

  // A command-line text as code page 932 bytes: hex with --hex, else from the terminal's encoding.
  std::string ArgBytes(const std::string& arg) const {
    try {
      return options_.hex ? ssp::FromHex(arg) : ssp::ConvertStrict(arg, terminal_, ssp::kCp932);
    } catch (const std::exception& e) {
      throw UsageError("argument '" + arg + "': " + e.what());
    }
  }

  void PrintText(const std::string& cp932) const {
    if (options_.hex)
      std::cout << ssp::ToHex(cp932) << "\n";
    else
      std::cout << Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(cp932) << "\n";
  }

  // A pattern file's code page 932 text, read in its encoding as scripts are.
  std::string PatternText(const std::string& file, const char* builtin) const {
    if (file.empty()) return builtin;
    ssp::SourceText source = ReadSource(file, options_.input_encoding);
    return TakeCp932(source);
  }

  // Sets the pattern lists and switches and runs "isset" on script; a faulty tag line is a
  // PluginFailure that names it.
  ssp::druvo::SpSession& RunParse(std::string script);

  // How the module scans under the options, for placing its elements in the file.
  ssp::ScanSwitches Switches() const {
    return {.leave_escape = !options_.no_leave_escape,
            .escape_invalid_meta = options_.escape_invalid_meta,
            .double_byte = options_.codepage == "932"};
  }

  // Whether check writes its fixes back: --fix asks for it, and --diff is a dry run, even beside
  // --fix.
  bool WritesFixes() const { return options_.fix && !options_.diff; }

  ssp::DiffLineText DiffText(ssp::Encoding file_encoding) const;
  ssp::SessionOptions CheckSessionOptions() const;
  ssp::ParseScript PluginParse();

  void PrintElements(const ssp::SourceText& source, const ssp::druvo::SpElements& elements,
                     const std::string& format) const;

  const Options& options_;
  std::string terminal_;
  std::optional<ssp::druvo::SpSession> session_;
  // check: the plug-in takes one script at a time, and the parse setup it has now.
  std::mutex plugin_;
  const ssp::ParseSetup* session_set_ = nullptr;
};

}  // namespace ssp::cli
