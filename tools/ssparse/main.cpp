// ssparse: parses Sakura Script through the vozizirozeda plug-in, loaded and driven the way a
// host loads and drives it (dynamic loader, information entry points, ImportRuvoFunction, SP_CMD).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "builtin_patterns.h"
#include "sp_session.h"
#include "text_encoding.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using ssparse::Cp932Decoder;

// A script error raised by the plug-in gives status 1, while bad usage, bad input and host
// failures give 2, so a calling script can tell them apart.
constexpr int kExitPluginRaised = 1;
constexpr int kExitUsage = 2;

// A failure that ends the run with exit status 2 (bad usage, unreadable file, bad input text).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#ifdef _WIN32
constexpr const char* kModuleName = "vozizirozeda.dll";
#else
constexpr const char* kModuleName = "vozizirozeda.so";
#endif

std::filesystem::path ExecutableDir() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::string(path, n)).parent_path();
#else
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
#endif
}

// The module built beside the tool, else the installed one.
std::string DefaultPluginPath() {
  // The module next to the executable wins over the installed one. The error-code form of exists
  // makes a failed lookup count as absent instead of throwing.
  const std::filesystem::path beside = ExecutableDir() / kModuleName;
  std::error_code ec;
  if (std::filesystem::exists(beside, ec)) return beside.string();
  return SSP_INSTALLED_PLUGIN;
}

// Gives the module the lead-byte set asked for. On Linux the module derives it from the locale
// when it is loaded; on Windows the system's ANSI code page holds.
void ChooseCodePage(const std::string& codepage) {
#ifdef _WIN32
  const bool is_932 = GetACP() == 932;
  // The note appears when the request and the system disagree: 932 asked for on another code page,
  // or none asked for on a 932 system. The run then goes on with the system's setting.
  if ((codepage == "932") != is_932)
    std::cerr << "ssparse: note: on Windows the module uses the system's ANSI code page ("
              << GetACP() << "), not --codepage " << codepage << "\n";
#else
  // LC_ALL outranks LC_CTYPE and LANG, and the last argument makes setenv replace a value the user
  // already has. This must run before the module is loaded, which Session() sees to.
  setenv("LC_ALL", codepage == "932" ? "ja_JP.UTF-8" : "C", 1);
#endif
}

// Stream-buffer iterators take the bytes raw, so white space and line ends stay in the text, which
// formatted extraction would skip.
std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path) {
  // An omitted file argument leaves the path empty, so no argument and "-" both mean standard
  // input.
  if (path.empty() || path == "-") {
    // After this call, cout and stdio no longer share their ordering. Parse, whose script may come
    // from here, therefore writes its results through stdio alone; a cout line added there could
    // come out in the wrong place.
    std::ios::sync_with_stdio(false);
    std::string bytes = ReadAll(std::cin);
    if (std::cin.bad()) throw UsageError("cannot read standard input");
    return bytes;
  }
  // Binary mode keeps CR LF pairs as they are on Windows, so the module gets the file's exact
  // bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes = ReadAll(in);
  if (in.bad()) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

// CLI11 binds its options to these fields by reference and fills them during app.parse, so the
// object has to outlive the app's parsing. An empty plugin, tags_file, metas_file or format means
// that the option was not given, and a default is chosen where the field is used.
struct Options {
  std::string plugin;
  std::string codepage = "932";
  // parse
  std::string file;
  std::string tags_file, metas_file;
  bool no_leave_escape = false;
  bool escape_invalid_meta = false;
  std::string input_encoding = "cp932";
  std::string format;
  // match, getparam, escparam
  std::string subject, pattern, text;
  std::int32_t n = 0;
  bool hex = false;
  // patterns
  std::string which;
};

// Runs one subcommand per call and turns its result into output. The plug-in is loaded on the
// first use of Session(), so a command that never asks for it works without a module. Texts go to
// the plug-in as code page 932 and come back the same way; the conversions at both ends are in the
// helpers below.
class Tool {
 public:
  Tool(const Options& options, std::string terminal)
      : options_(options), terminal_(std::move(terminal)) {}

  int Parse();
  int Match();
  int GetParam();
  int EscParam();
  int Patterns();
  int Info();

 private:
  // Loads the module on the first call and returns the same session afterwards. ChooseCodePage has
  // to come before emplace, since on Linux the module takes its lead bytes from the locale at load
  // time.
  ssparse::SpSession& Session() {
    if (!session_) {
      ChooseCodePage(options_.codepage);
      session_.emplace(options_.plugin.empty() ? DefaultPluginPath() : options_.plugin);
    }
    return *session_;
  }

  // A command-line text as code page 932 bytes: hex with --hex, else from the terminal's encoding.
  std::string ArgBytes(const std::string& arg) const {
    // FromHex raises std::invalid_argument and ConvertStrict raises EncodingError. Neither has a
    // handler in main, so both become UsageError here and end the run with status 2.
    try {
      return options_.hex ? ssparse::FromHex(arg)
                          : ssparse::ConvertStrict(arg, terminal_, ssparse::kCp932);
    } catch (const std::exception& e) {
      throw UsageError("argument '" + arg + "': " + e.what());
    }
  }

  // With --hex the result's exact bytes are shown. Otherwise control bytes and bytes that do not
  // convert are written as \xHH, so the result stays on one line: a line feed inside it prints as
  // \x0a.
  void PrintText(const std::string& cp932) const {
    if (options_.hex)
      std::cout << ssparse::ToHex(cp932) << "\n";
    else
      std::cout << Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(cp932) << "\n";
  }

  // A pattern file's bytes, converted like the input when that is UTF-8.
  std::string PatternText(const std::string& file, const char* builtin) const {
    // The built-in set is returned as it stands, without conversion, even when --input-encoding is
    // utf-8; that option describes the user's files.
    if (file.empty()) return builtin;
    return ScriptBytes(ReadFile(file), file);
  }

  std::string ScriptBytes(const std::string& bytes, const std::string& name) const {
    // Code page 932 input is passed on unchecked, so malformed bytes reach the parser as they are.
    // UTF-8 input has to convert completely, or the run stops with the line and column of the
    // first character that fails.
    if (options_.input_encoding != "utf-8") return bytes;
    try {
      return ssparse::ConvertStrict(bytes, ssparse::kUtf8, ssparse::kCp932);
    } catch (const ssparse::EncodingError& e) {
      throw UsageError((name.empty() || name == "-" ? std::string("<stdin>") : name) + ": " +
                       e.what());
    }
  }

  // A reference, not a copy: the Options object in main must outlive the Tool.
  const Options& options_;
  std::string terminal_;
  std::optional<ssparse::SpSession> session_;
};

// Kind names by the host's kind labels (code page 932).
const char* KindName(const std::string& label) {
  // The labels are compared byte for byte, and the octal escapes keep those bytes independent of
  // the encoding this source file is saved in. A label that matches none of the three counts as a
  // string.
  if (label == "\203^\203O") return "tag";                          // タグ
  if (label == "\203\201\203^\225\266\216\232") return "metachar";  // メタ文字
  if (label == "\203G\203\211\201[") return "error";                // エラー
  return "string";                                                  // 文字列
}

// Reads and converts the script and both pattern sets before Session() is called, so an unreadable
// file or a bad character is reported without loading the module. It then configures the session,
// parses, and prints the elements in the chosen format.
int Tool::Parse() {
  std::string script = ScriptBytes(ReadFile(options_.file), options_.file);
  // Taken now because the script is moved into sp.Parse below. It counts bytes after conversion: a
  // kana of three bytes in a UTF-8 file counts as two.
  const std::size_t script_size = script.size();
  const std::string tags = PatternText(options_.tags_file, ssp::kBuiltinTags);
  const std::string metas = PatternText(options_.metas_file, ssp::kBuiltinMetas);
  ssparse::SpSession& sp = Session();
  sp.SetText("tagset", tags);
  sp.SetText("metaset", metas);
  // The option is worded as a negative, so its value is inverted here: leset is 1 unless
  // --no-leave-escape is given. Both switches and both pattern sets are in place before the Parse
  // call.
  sp.SetInt("leset", options_.no_leave_escape ? 0 : 1);
  sp.SetInt("eimset", options_.escape_invalid_meta ? 1 : 0);
  sp.Parse(std::move(script));

  // The two lists run in parallel: kinds[i] is the kind of elements[i]. The loops below index both
  // with the element's number and so rely on equal lengths.
  const std::vector<druvo_value> elements = sp.ElementValues();
  const std::vector<druvo_value> kinds = sp.KindValues();
  const std::string format =
      !options_.format.empty() ? options_.format : (isatty(STDOUT_FILENO) ? "table" : "jsonl");
  std::string out;
  // Output gathers in one string and is written once it reaches 65536 bytes, which avoids a write
  // call per element. The forced call after the loops writes what is left, and nothing when the
  // string is empty.
  auto flush = [&out](bool force) {
    if (out.size() >= (1 << 16) || (force && !out.empty())) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  if (format == "summary") {
    std::array<std::size_t, 4> counts{};
    // These names must match what KindName returns, letter for letter; a kind missing here would
    // drop out of the counts without notice.
    static const char* const kOrder[] = {"tag", "metachar", "error", "string"};
    for (druvo_value kind : kinds) {
      const char* name = KindName(druvo::BytesOf(kind));
      for (std::size_t k = 0; k < 4; ++k)
        if (std::strcmp(name, kOrder[k]) == 0) ++counts[k];
    }
    for (std::size_t k = 0; k < 4; ++k) std::printf("%-8s %zu\n", kOrder[k], counts[k]);
    std::printf("%-8s %zu\n", "elements", elements.size());
    std::printf("%-8s %zu\n", "bytes", script_size);
    return 0;
  }
  if (format == "table") {
    // One decoder serves the whole loop, so the converter is opened once. Escaped control bytes
    // keep an element that contains line ends on a single row.
    Cp932Decoder decode(terminal_, Cp932Decoder::Invalid::kHexEscape, true);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      // The longest name, metachar, fills the eight columns; with the space and the terminating
      // zero that is 10 bytes, within the 16 here.
      char label[16];
      std::snprintf(label, sizeof label, "%-8s ", KindName(druvo::BytesOf(kinds[i])));
      out += label;
      out += decode(druvo::BytesOf(elements[i]));
      out += '\n';
      flush(false);
    }
  } else {
    // JSON lines are UTF-8 whatever the terminal uses. Replacement characters matter because
    // dump() throws on invalid UTF-8 by default. Control characters are left alone here since
    // dump() escapes them itself.
    Cp932Decoder decode(ssparse::kUtf8, Cp932Decoder::Invalid::kReplacementChar, false);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::string bytes = druvo::BytesOf(elements[i]);
      // The text field can lose bytes to U+FFFD, so the hex field carries the element exactly.
      // ordered_json keeps the fields in the order written here.
      const nlohmann::ordered_json line = {{"kind", KindName(druvo::BytesOf(kinds[i]))},
                                           {"text", decode(bytes)},
                                           {"hex", ssparse::ToHex(bytes)}};
      out += line.dump();
      out += '\n';
      flush(false);
    }
  }
  flush(true);
  return 0;
}

int Tool::Match() {
  std::cout << Session().Match(ArgBytes(options_.subject), ArgBytes(options_.pattern)) << "\n";
  return 0;
}

int Tool::GetParam() {
  PrintText(Session().GetParam(ArgBytes(options_.text), options_.n));
  return 0;
}

int Tool::EscParam() {
  PrintText(Session().EscapeParam(ArgBytes(options_.text)));
  return 0;
}

// Does not touch Session(), so the built-in sets can be printed where no plug-in is installed. The
// bytes go out without conversion to the terminal's encoding.
int Tool::Patterns() {
  std::cout << (options_.which == "tags" ? ssp::kBuiltinTags : ssp::kBuiltinMetas);
  return 0;
}

int Tool::Info() {
  const druvo::Plugin& plugin = Session().plugin();
  std::cout << "PluginRequire " << plugin.Require() << "\n";
  std::cout << "PluginVersion " << plugin.Version() << "\n";
  const std::string description = plugin.Description();
  std::cout << "PluginInfo " << plugin.Info(nullptr, 0) << " "
            << Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(description)
            << "\n";
  std::cout << "module " << plugin.path() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Scripts and results are bytes: no CR LF translation on the way in or out.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Options o;
  CLI::App app{"Parses Sakura Script through the vozizirozeda plug-in, as a host script does.",
               "ssparse"};
  // Exactly one subcommand must be given. The dispatch at the end depends on this: what is none of
  // the five tested there can be taken as info.
  app.require_subcommand(1);
  app.allow_windows_style_options(false);  // "/path" is a file, not an option, on Windows too
  app.add_option("--plugin", o.plugin,
                 "The plug-in module (default: the one beside ssparse, then the installed one)");
  app.add_option("--codepage", o.codepage,
                 "Lead-byte set the module sees: 932 or none (default 932)")
      ->check(CLI::IsMember({"932", "none"}));

  CLI::App* parse = app.add_subcommand("parse", "Parse a script and print its elements");
  parse->add_option("file", o.file, "Script file, or - for standard input (default)");
  // ExistingFile rejects a missing pattern file while the arguments are parsed. The script
  // argument has no such check because "-" is a valid value for it.
  parse->add_option("--tags", o.tags_file, "Tag pattern lines (default: the built-in set)")
      ->check(CLI::ExistingFile);
  parse->add_option("--metas", o.metas_file, "Meta pattern lines (default: the built-in set)")
      ->check(CLI::ExistingFile);
  parse->add_flag("--no-leave-escape", o.no_leave_escape, "Drop the backslash of \\\\ and \\%");
  parse->add_flag("--escape-invalid-meta", o.escape_invalid_meta,
                  "Write a % that begins no meta word as \\%");
  parse
      ->add_option("--input-encoding", o.input_encoding,
                   "Encoding of the script and pattern files: cp932 (default) or utf-8")
      ->check(CLI::IsMember({"cp932", "utf-8"}));
  parse
      ->add_option("--format", o.format,
                   "table (default on a terminal), jsonl (default otherwise) or summary")
      ->check(CLI::IsMember({"table", "jsonl", "summary"}));

  const char* const kHexHelp = "Arguments and result as hex bytes";
  CLI::App* match = app.add_subcommand("match", "Bytes of SUBJECT matched by PATTERN at its start");
  match->add_option("subject", o.subject, "The text to test")->required();
  match->add_option("pattern", o.pattern, "The pattern")->required();
  match->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* getparam = app.add_subcommand("getparam", "The N-th bracketed parameter of TEXT");
  getparam->add_option("text", o.text, "The text, such as \\q[a][b]")->required();
  getparam->add_option("n", o.n, "Parameter number, from 1")->required();
  getparam->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* escparam = app.add_subcommand("escparam", "TEXT escaped for use inside brackets");
  escparam->add_option("text", o.text, "The text")->required();
  escparam->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* patterns = app.add_subcommand("patterns", "Print a built-in pattern set");
  patterns->add_option("set", o.which, "tags or metas")
      ->required()
      ->check(CLI::IsMember({"tags", "metas"}));

  CLI::App* info = app.add_subcommand("info", "The plug-in's information entry points");

  // Fallthrough hands options that a subcommand does not know to the app, so --plugin and
  // --codepage also work after the subcommand's name.
  for (CLI::App* sub : {parse, match, getparam, escparam, patterns, info}) sub->fallthrough();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error message. Help returns 0; CLI11's various error codes
    // are all folded into 2, so none can be mistaken for the plug-in's status 1.
    const int rc = app.exit(e);
    return rc == 0 ? 0 : kExitUsage;
  }

  // Has to be read before a command runs: Session() may overwrite LC_ALL, and the encoding found
  // after that would be the module's locale instead of the user's terminal.
  const std::string terminal = ssparse::TerminalEncoding();
  Tool tool(o, terminal);
  try {
    if (*parse) return tool.Parse();
    if (*match) return tool.Match();
    if (*getparam) return tool.GetParam();
    if (*escparam) return tool.EscParam();
    if (*patterns) return tool.Patterns();
    return tool.Info();
  } catch (const druvo::ScriptError& e) {
    // The plug-in's messages are code page 932.
    std::cerr << "ssparse: "
              << Cp932Decoder(terminal, Cp932Decoder::Invalid::kHexEscape, true)(e.what()) << "\n";
    return kExitPluginRaised;
  } catch (const UsageError& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  } catch (const druvo::HostError& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  }
}
