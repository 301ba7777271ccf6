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
#include "check_dialect.h"
#include "check_file.h"
#include "element_kinds.h"
#include "folder_walk.h"
#include "json_escape.h"
#include "options.h"
#include "script_source.h"
#include "sp_session.h"
#include "text_encoding.h"
#include "tool_io.h"

namespace ssparse::cli {

using ssparse::Cp932Decoder;

struct FileReport;
struct CheckedPatternFile;
struct CheckJob;

// The module built beside the tool, else the installed one.
std::string DefaultPluginPath();

// Gives the module the lead-byte set asked for. On Linux the module derives it from the locale
// when it is loaded; on Windows the system's ANSI code page holds.
void ChooseCodePage(const std::string& codepage);

// The kind that the host's kind label (code page 932) names.
ssparse::ElementKind KindOfLabel(std::string_view label);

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

 private:
  // The session with the module, loaded at the first command that needs it.
  druvo::SpSession& Session();

  // A command-line text as code page 932 bytes: hex with --hex, else from the terminal's encoding.
  std::string ArgBytes(const std::string& arg) const {
    try {
      return options_.hex ? ssparse::FromHex(arg)
                          : ssparse::ConvertStrict(arg, terminal_, ssparse::kCp932);
    } catch (const std::exception& e) {
      throw UsageError("argument '" + arg + "': " + e.what());
    }
  }

  void PrintText(const std::string& cp932) const {
    if (options_.hex)
      std::cout << ssparse::ToHex(cp932) << "\n";
    else
      std::cout << Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(cp932) << "\n";
  }

  // A pattern file's code page 932 text, read in its encoding as scripts are.
  std::string PatternText(const std::string& file, const char* builtin) const {
    if (file.empty()) return builtin;
    ssparse::SourceText source = ReadSource(file, options_.input_encoding);
    return TakeCp932(source);
  }

  // Sets the pattern lists and switches and runs "isset" on script; a faulty tag line is a
  // PluginFailure that names it.
  druvo::SpSession& RunParse(std::string script);

  // How the module scans under the options, for placing its elements in the file.
  ssparse::ScanSwitches Switches() const {
    return {.leave_escape = !options_.no_leave_escape,
            .escape_invalid_meta = options_.escape_invalid_meta,
            .double_byte = options_.codepage == "932"};
  }

  ssparse::CommandLineChoices CheckChoices() const;
  const ssparse::ConfigFile* ConfigFor(const ssparse::ScriptFile& file);
  std::vector<CheckedPatternFile> CheckPatternFiles(const std::vector<ssparse::FileSettings>& all);
  ssparse::ElementsOf ElementsUnder(const ssparse::PatternFiles& patterns, std::mutex& plugin);
  FileReport CheckScriptFile(const ssparse::ScriptFile& file, const ssparse::FileSettings& settings,
                             std::mutex& plugin);
  std::vector<CheckJob> PlanJobs(const std::vector<ssparse::ScriptFile>& files,
                                 const std::vector<ssparse::FileSettings>& settings,
                                 std::vector<FileReport>& reports);
  void CheckDictionaryJob(const CheckJob& job, const std::vector<ssparse::ScriptFile>& files,
                          const std::vector<ssparse::FileSettings>& settings,
                          std::vector<FileReport>& reports, std::mutex& plugin);
  void CheckScriptFiles(const std::vector<ssparse::ScriptFile>& files,
                        const std::vector<ssparse::FileSettings>& settings,
                        std::vector<FileReport>& reports);

  void PrintElements(const ssparse::SourceText& source, std::span<const druvo_value> elements,
                     std::span<const druvo_value> kinds, const std::string& format) const;

  const Options& options_;
  std::string terminal_;
  std::optional<druvo::SpSession> session_;
  // check: the configuration files, the pattern sets as code page 932 texts (one for each
  // distinct choice of files) and the one the session has now (under the plug-in's lock).
  ssparse::ConfigFinder configs_;
  ssparse::GhostFinder ghosts_;
  std::optional<ssparse::ConfigFile> given_config_;
  std::vector<std::pair<ssparse::PatternFiles, std::pair<std::string, std::string>>> sets_;
  const ssparse::PatternFiles* session_set_ = nullptr;
};

}  // namespace ssparse::cli
