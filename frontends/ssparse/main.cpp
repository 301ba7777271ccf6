// ssparse: parses Sakura Script through the vozizirozeda plug-in, loaded and driven the way a
// host loads and drives it (dynamic loader, information entry points, ImportRuvoFunction, SP_CMD).
#include <unistd.h>
#ifndef _WIN32
#include <sys/ioctl.h>
#endif

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "builtin_patterns.h"
#include "check_config.h"
#include "check_dialect.h"
#include "check_file.h"
#include "check_output.h"
#include "check_report.h"
#include "checker.h"
#include "element_kinds.h"
#include "engine_messages.h"
#include "finding_formats.h"
#include "fixes.h"
#include "pattern_codes.h"
#include "row_writer.h"
#include "script_source.h"
#include "server.h"
#include "sp_cmd_texts.h"
#include "sp_session.h"
#include "text_encoding.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using ssparse::Cp932Decoder;

constexpr int kExitPluginRaised = 1;
constexpr int kExitUsage = 2;

// A failure that ends the run with exit status 2 (bad usage, unreadable file, bad input text).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plug-in's error, with the tool's own words around it (already in the terminal's
// encoding); exit status 1.
class PluginFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pattern language, for "ssparse patterns --help".
constexpr const char* kPatternLanguageHelp = R"(The pattern language, one pattern a line:
  A tag line begins with a backslash (a tag) or "!" (an error tag; it stands for the
  backslash) and is matched at a backslash of the script. A meta line is matched after a
  percent sign, which it leaves out. Lines are tried in order; the first that matches wins.
  Every byte matches itself, except "%" and the byte after it:
    %d  one digit                     \w%d         matches \w5
    %D  a run of digits               \p[%D]       matches \p[10]
    %m  one single-byte character     \f%m         matches \fx
    %M  one double-byte character     \x%M         matches \x and a double-byte character
    %.  any one character             \_%.         matches \_a, or \_ and a double-byte one
    %b  a whole bracketed parameter   \q%b%b       matches \q[a][b]
    %c  a parameter's content         \![open,%c]  matches \![open,x]
    %%  one percent sign              a%%          matches a% (after the % of %a%)
  Any other byte after "%" is matched as written. Inside %b and %c a backslash makes the next
  character plain content: \q%b matches \q[a\]b] whole.
Try one with: ssparse match TEXT PATTERN)";

// Why the first write to standard output that failed did so; 0 while none has.
int g_write_errno = 0;

void WriteStdout(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && g_write_errno == 0)
    g_write_errno = errno;
}

// utf8 in the terminal's encoding; every non-ASCII byte as "?" where it has no form there.
std::string ToTerminalLenient(std::string_view utf8, const std::string& terminal) {
  if (terminal == ssparse::kUtf8) return std::string(utf8);
  try {
    return ssparse::ConvertStrict(utf8, ssparse::kUtf8, terminal);
  } catch (const ssparse::EncodingError&) {
    std::string text;
    for (const char c : utf8) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return text;
  }
}

// A message of the tool's (UTF-8), each line after "ssparse: ", in the terminal's encoding.
void PrintMessage(std::string_view utf8, const std::string& terminal) {
  const std::string text = ToTerminalLenient(utf8, terminal);
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    std::cerr << "ssparse: " << std::string_view(text).substr(begin, end - begin) << "\n";
    begin = end + 1;
  }
}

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
  if ((codepage == "932") != is_932)
    std::cerr << "ssparse: note: on Windows the module uses the system's ANSI code page ("
              << GetACP() << "), not --codepage " << codepage << "\n";
#else
  setenv("LC_ALL", codepage == "932" ? "ja_JP.UTF-8" : "C", 1);
#endif
}

// The whole stream; what stops the read (a directory, a device error) is a UsageError that
// names source.
// size_hint, the size the stream is expected to have, lets a file be read in one piece.
std::string ReadAll(std::istream& in, const std::string& source, std::size_t size_hint = 0) {
  errno = 0;
  try {
    std::string bytes;
    std::size_t size = 0;
    do {
      bytes.resize(size == 0 && size_hint != 0
                       ? size_hint + 1
                       : std::max<std::size_t>(bytes.size() * 2, std::size_t{1} << 16));
      in.read(bytes.data() + size, static_cast<std::streamsize>(bytes.size() - size));
      size += static_cast<std::size_t>(in.gcount());
    } while (in && size == bytes.size());
    bytes.resize(size);
    if (!in.bad()) return bytes;
  } catch (const std::ios_base::failure&) {
    // The stream buffer reports a failing read by throwing; errno still says why.
  }
  throw UsageError("cannot read " + source + ": " +
                   (errno != 0 ? std::strerror(errno) : "read error"));
}

std::string ReadFile(const std::string& path) {
  if (path.empty() || path == "-") {
    // "check - -" reads standard input from two threads: one at a time.
    static std::mutex stdin_reader;
    const std::lock_guard<std::mutex> lock(stdin_reader);
    std::ios::sync_with_stdio(false);
    return ReadAll(std::cin, "standard input");
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw UsageError("cannot read " + path + ": " + std::strerror(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ReadAll(in, path, ec ? 0 : static_cast<std::size_t>(size));
}

// How a script named on the command line is named in messages.
std::string DisplayName(const std::string& name) {
  return name.empty() || name == "-" ? "<stdin>" : name;
}

// The host's texts end at a zero byte, so the plug-in would see only the script before one.
void RefuseZeroByte(const ssparse::SourceText& source, const std::string& name) {
  const std::size_t zero = source.file.find('\0', source.text_begin);
  if (zero == std::string::npos) return;
  const ssparse::Finding f = ssparse::ZeroByteFindings(source, {zero}).front();
  throw UsageError(DisplayName(name) + ":" + std::to_string(f.at.line) + ":" +
                   std::to_string(f.at.column) + ": " + f.message);
}

// The code page 932 text of source, taken out of it.
std::string TakeCp932(ssparse::SourceText& source) {
  return source.converted ? std::move(*source.converted) : std::move(source.file);
}

// A file or standard input in its encoding; a character that cannot be converted is a
// UsageError naming each.
ssparse::SourceText ReadSource(const std::string& name, ssparse::EncodingChoice choice) {
  try {
    return ssparse::DecodeSource(ReadFile(name), choice, DisplayName(name));
  } catch (const ssparse::EncodingError& e) {
    throw UsageError(e.what());
  }
}

struct Options {
  std::string plugin;
  std::string codepage = "932";
  // parse
  std::string file;
  std::string tags_file, metas_file;
  bool no_leave_escape = false;
  bool escape_invalid_meta = false;
  ssparse::EncodingChoice input_encoding = ssparse::EncodingChoice::kAuto;
  bool input_encoding_given = false;
  std::string format;
  // match, getparam, escparam
  std::string subject, pattern, text;
  std::int32_t n = 0;
  bool hex = false;
  // patterns
  std::string which;
  // check
  std::vector<std::string> paths;
  std::string check_format = "text";
  bool strict = false;
  bool show_source = false;
  bool raw = false;  // show
  std::string color = "auto";
  unsigned jobs = 0;
  std::string config_file;
  bool no_config = false;
  std::vector<ssparse::RuleSetting> rules;  // --rule, --warn, --no-warn, in the order given
  bool quiet = false;
  std::optional<std::size_t> max_warnings;
  bool statistics = false;
  std::string explain;
  std::vector<std::string> include, exclude;
  std::string stdin_filename;
  bool fix = false, diff = false;
  std::optional<ssparse::ColumnUnit> column_unit;
  std::optional<std::string> dialect;
  ssparse::ScriptCodePage script_code_page = ssparse::ScriptCodePage::kSameAsFile;
  std::size_t max_per_file = 200;
};

struct FileReport;
struct CheckedPatternFile;
struct CheckJob;

// The columns of the terminal on standard output; else COLUMNS, else 120.
std::size_t TerminalWidth() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
#endif
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return 120;
}

// Colour for "auto" (on a terminal, unless NO_COLOR is set and not empty), "always" or "never".
bool ColourWanted(const std::string& choice, bool terminal) {
  const char* no_color = std::getenv("NO_COLOR");
  return choice == "always" ||
         (choice == "auto" && terminal && (no_color == nullptr || *no_color == '\0'));
}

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
  druvo::SpSession& Session() {
    if (!session_) {
      ChooseCodePage(options_.codepage);
      session_.emplace(options_.plugin.empty() ? DefaultPluginPath() : options_.plugin);
    }
    return *session_;
  }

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

using ssparse::ElementKind;
using namespace std::string_view_literals;
using ssp::language::kKindNames;

// Whether text is the constant label; its length known here makes the compare a word or two.
template <const std::string_view& kLabel>
bool IsLabel(std::string_view text) {
  return text.size() == kLabel.size() &&
         std::memcmp(text.data(), kLabel.data(), kLabel.size()) == 0;
}

// The kind that the host's kind label (code page 932) names.
ElementKind KindOfLabel(std::string_view label) {
  if (IsLabel<ssp::language::kTagLabel>(label)) return ElementKind::kTag;
  if (IsLabel<ssp::language::kMetaCharLabel>(label)) return ElementKind::kMetaChar;
  if (IsLabel<ssp::language::kErrorLabel>(label)) return ElementKind::kError;
  return ElementKind::kString;
}

using ssp::language::KindName;

// "LINE:COLUMN", the kind and the text, in columns. A text from the file gets its control
// characters escaped here; a decoded one has them escaped already.
void PutTableRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place, ElementKind kind,
                 std::string_view text, bool from_file) {
  constexpr std::size_t kKindColumn = 10, kTextColumn = 19, kLongestKind = 8;
  char* const row = rows.Room(2 * ssparse::kMaxNumberLength + 3 + kLongestKind + kTextColumn);
  char* to = ssparse::PutNumber(row, place.at.line);
  *to++ = ':';
  to = ssparse::PutNumber(to, place.at.column);
  to = ssparse::PadTo(to, row + kKindColumn);
  to = ssparse::PutBytes(to, KindName(kind));
  rows.Done(ssparse::PadTo(to, row + kTextColumn));
  if (from_file)
    rows.PutInParts(text, ssparse::kHexEscapeLength, ssparse::PutControlsEscaped);
  else
    rows.PutInParts(text, 1, ssparse::PutBytes);
  rows.Done(ssparse::PutLiteral(rows.Room(1), "\n"));
}

// One jsonl line: the kind, the text as UTF-8, the bytes in hex and the place.
void PutJsonRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place, ElementKind kind,
                std::string_view text, std::string_view bytes) {
  constexpr std::size_t kHead = 64, kMiddle = 16, kTail = 64 + 4 * ssparse::kMaxNumberLength;
  char* to = ssparse::PutLiteral(rows.Room(kHead), "{\"kind\":\"");
  to = ssparse::PutBytes(to, KindName(kind));
  rows.Done(ssparse::PutLiteral(to, "\",\"text\":\""));
  rows.PutInParts(text, ssparse::kJsonBytesPerByte, ssparse::PutJsonChars);
  rows.Done(ssparse::PutLiteral(rows.Room(kMiddle), "\",\"hex\":\""));
  rows.PutInParts(bytes, 2, ssparse::PutHex);
  to = ssparse::PutLiteral(rows.Room(kTail), "\",\"offset\":");
  to = ssparse::PutNumber(to, place.offset);
  to = ssparse::PutLiteral(to, ",\"length\":");
  to = ssparse::PutNumber(to, place.length);
  to = ssparse::PutLiteral(to, ",\"line\":");
  to = ssparse::PutNumber(to, place.at.line);
  to = ssparse::PutLiteral(to, ",\"column\":");
  to = ssparse::PutNumber(to, place.at.column);
  rows.Done(ssparse::PutLiteral(to, "}\n"));
}

druvo::SpSession& Tool::RunParse(std::string script) {
  const std::string tags = PatternText(options_.tags_file, ssp::kBuiltinTags);
  const std::string metas = PatternText(options_.metas_file, ssp::kBuiltinMetas);
  druvo::SpSession& sp = Session();
  sp.SetText("tagset", tags);
  sp.SetText("metaset", metas);
  sp.SetInt("leset", options_.no_leave_escape ? 0 : 1);
  sp.SetInt("eimset", options_.escape_invalid_meta ? 1 : 0);
  try {
    sp.Parse(std::move(script));
  } catch (const druvo::ScriptError& e) {
    // A faulty tag line: say where it is and what is wrong with it, after the plug-in's words.
    const long line = ssp::language::FaultyTagLineOf(e.what());
    if (line <= 0) throw;
    const std::string file = options_.tags_file.empty() ? "<built-in tags>" : options_.tags_file;
    throw PluginFailure(file + ":" + std::to_string(line) + ": " +
                        Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(e.what()) +
                        ": " + std::string(ssp::language::kTagLineStartRule));
  }
  return sp;
}

// The colour of each kind in "show": tags cyan, meta words green, error tags red on a dark
// background, text as the terminal has it.
const char* ShowColour(ElementKind kind) {
  switch (kind) {
    case ElementKind::kTag:
      return "36";
    case ElementKind::kMetaChar:
      return "32";
    case ElementKind::kError:
      return "1;31;40";
    case ElementKind::kString:
      return nullptr;
  }
  return nullptr;
}

int Tool::Show() {
  ssparse::SourceText source = ReadSource(options_.file, options_.input_encoding);
  RefuseZeroByte(source, options_.file);
  druvo::SpSession& sp = RunParse(std::string(source.Cp932()));
  const std::span<const druvo_value> elements = sp.ElementValues();
  const std::span<const druvo_value> kinds = sp.KindValues();
  const bool color = ColourWanted(options_.color, isatty(STDOUT_FILENO) != 0);
  // In the terminal's encoding, bytes that are no character marked; with --raw as they are.
  const bool raw = options_.raw;
  ssparse::ElementPlacer placer(source, Switches());
  std::string out(source.file, 0, raw ? source.text_begin : 0);
  std::string shown;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementKind kind = KindOfLabel(druvo::StringView(kinds[i]));
    const ssparse::ElementPlace place =
        placer.Next(druvo::StringView(elements[i]), kind == ElementKind::kString);
    const std::string_view bytes = std::string_view(source.file).substr(place.offset, place.length);
    const char* colour = color ? ShowColour(kind) : nullptr;
    if (colour != nullptr) out += std::string("\x1b[") + colour + "m";
    if (raw) {
      out += bytes;
    } else {
      shown.clear();
      ssparse::AppendMarked(shown, bytes, source.encoding, color);
      out += ToTerminalLenient(shown, terminal_);
    }
    if (colour != nullptr) out += "\x1b[0m";
    if (out.size() >= (1 << 16)) {
      WriteStdout(out);
      out.clear();
    }
  }
  WriteStdout(out);
  return 0;
}

int Tool::Parse() {
  ssparse::SourceText source = ReadSource(options_.file, options_.input_encoding);
  RefuseZeroByte(source, options_.file);
  const std::size_t script_size = source.Cp932().size();
  const std::string format =
      !options_.format.empty() ? options_.format : (isatty(STDOUT_FILENO) ? "table" : "jsonl");
  // Elements are placed in the file after the parse; a summary needs no copy of it.
  druvo::SpSession& sp =
      RunParse(format == "summary" ? TakeCp932(source) : std::string(source.Cp932()));
  const std::span<const druvo_value> elements = sp.ElementValues();
  const std::span<const druvo_value> kinds = sp.KindValues();
  if (format == "summary") {
    std::array<std::size_t, 4> counts{};
    for (druvo_value kind : kinds)
      ++counts[static_cast<std::size_t>(KindOfLabel(druvo::StringView(kind)))];
    for (std::size_t k = 0; k < 4; ++k)
      std::printf("%-8.*s %zu\n", static_cast<int>(kKindNames[k].size()), kKindNames[k].data(),
                  counts[k]);
    std::printf("%-8s %zu\n", "elements", elements.size());
    std::printf("%-8s %zu\n", "bytes", script_size);
    return 0;
  }
  PrintElements(source, elements, kinds, format);
  return 0;
}

// Each element with where it stands in the file, one a line: a table for people or jsonl.
void Tool::PrintElements(const ssparse::SourceText& source, std::span<const druvo_value> elements,
                         std::span<const druvo_value> kinds, const std::string& format) const {
  const bool table = format == "table";
  const bool utf8_file = source.encoding == ssparse::Encoding::kUtf8;
  // The file's own text is shown where the terminal (or jsonl) takes UTF-8 as it is.
  const bool file_text_fits = utf8_file && (!table || terminal_ == ssparse::kUtf8);
  Cp932Decoder decode(
      table ? terminal_ : std::string(ssparse::kUtf8),
      table ? Cp932Decoder::Invalid::kHexEscape : Cp932Decoder::Invalid::kReplacementChar, table);
  ssparse::ElementPlacer placer(source, Switches());
  ssparse::RowWriter rows(WriteStdout);
  std::string decoded;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string_view bytes = druvo::StringView(elements[i]);
    const ElementKind kind = KindOfLabel(druvo::StringView(kinds[i]));
    const ssparse::ElementPlace place = placer.Next(bytes, kind == ElementKind::kString);
    const std::optional<std::string>& file_text = placer.FileText();
    const bool own_text = file_text_fits && file_text.has_value();
    if (!own_text) {
      decoded.clear();
      decode.AppendTo(decoded, bytes);
    }
    const std::string_view text = own_text ? std::string_view(*file_text) : decoded;
    if (table)
      PutTableRow(rows, place, kind, text, own_text);
    else
      PutJsonRow(rows, place, kind, text, bytes);
  }
  rows.Flush();
}

// What checking one file gave.
struct FileReport {
  std::optional<ssparse::SourceText> source;
  std::vector<ssparse::Finding> findings;
  std::vector<std::string> problems;  // said on stderr, after "ssparse: " (exit status 1 or 2)
  int status = 0;                     // 0, or the exit status that a problem asks for
  bool binary_skipped = false;        // by a folder walk
  std::size_t unreadable = 0;         // paths that could not be read
  bool not_loaded = false;            // a dictionary of a ghost that its configuration leaves out
  std::size_t fixed = 0;              // findings whose edits --fix wrote
  std::string diff;                   // what --diff shows of the file
};

// A pattern file given to check, with its findings.
struct CheckedPatternFile {
  std::string name;
  ssparse::SourceText source;
  std::vector<ssparse::Finding> findings;
  bool faulty = false;  // the plug-in would refuse it
};

ssparse::CommandLineChoices Tool::CheckChoices() const {
  ssparse::CommandLineChoices c;
  if (options_.input_encoding_given) c.encoding = options_.input_encoding;
  c.column_unit = options_.column_unit;
  c.dialect = options_.dialect;
  c.tags = options_.tags_file;
  c.metas = options_.metas_file;
  c.rules = options_.rules;
  c.quiet = options_.quiet;
  c.include = options_.include;
  c.exclude = options_.exclude;
  return c;
}

// The configuration of a script: --config's, none with --no-config, else the nearest
// ssparse.toml above it (above the --stdin-filename, or the working folder, for standard input).
const ssparse::ConfigFile* Tool::ConfigFor(const ssparse::ScriptFile& file) {
  if (options_.no_config) return nullptr;
  if (!options_.config_file.empty()) {
    if (!given_config_) given_config_ = ssparse::LoadConfig(options_.config_file);
    return &*given_config_;
  }
  if (file.path != "-") return configs_.For(file.path);
  return configs_.For(options_.stdin_filename.empty() ? std::string("stdin")
                                                      : options_.stdin_filename);
}

// Every pattern file that the scripts' settings name, read and checked once, and each distinct
// set's code page 932 texts: the files' lines in order, the built-in set for an empty name.
std::vector<CheckedPatternFile> Tool::CheckPatternFiles(
    const std::vector<ssparse::FileSettings>& all) {
  std::vector<CheckedPatternFile> checked;
  std::map<std::string, std::string> cp932;  // of each file
  for (const ssparse::FileSettings& settings : all) {
    for (const bool is_tags : {true, false})
      for (const std::string& file : is_tags ? settings.patterns.tags : settings.patterns.metas) {
        if (file.empty() || cp932.contains(file)) continue;
        ssparse::SourceText source = ReadSource(file, settings.encoding);
        std::vector<ssparse::Finding> findings =
            ssparse::RuleLevels(settings.config, options_.rules, options_.quiet)
                .Apply(ssparse::CheckPatternFile(source, is_tags));
        const bool faulty = std::any_of(findings.begin(), findings.end(),
                                        [](const auto& f) { return f.rule == "pattern-syntax"; });
        ssparse::PlaceFindings(source, findings, settings.column_unit);
        cp932[file] = std::string(source.Cp932());
        checked.push_back({file, std::move(source), std::move(findings), faulty});
      }
    const auto known = [&](const auto& set) { return set.first == settings.patterns; };
    if (std::any_of(sets_.begin(), sets_.end(), known)) continue;
    const auto text_of = [&cp932](const std::string& file) -> std::string_view {
      return cp932[file];
    };
    sets_.emplace_back(
        settings.patterns,
        std::pair{ssparse::PatternSetText(settings.patterns.tags, ssp::kBuiltinTags, text_of),
                  ssparse::PatternSetText(settings.patterns.metas, ssp::kBuiltinMetas, text_of)});
  }
  return checked;
}

// The elements of a code page 932 script under a set of pattern files, parsed by the plug-in
// one script at a time.
ssparse::ElementsOf Tool::ElementsUnder(const ssparse::PatternFiles& patterns, std::mutex& plugin) {
  return [this, &patterns, &plugin](std::string_view cp932) {
    std::vector<ssparse::Element> elements;
    const std::lock_guard<std::mutex> lock(plugin);
    druvo::SpSession& sp = Session();
    if (session_set_ == nullptr || !(*session_set_ == patterns)) {
      for (const auto& [files, texts] : sets_)
        if (files == patterns) {
          sp.SetText("tagset", texts.first);
          sp.SetText("metaset", texts.second);
          session_set_ = &files;
        }
    }
    sp.Parse(std::string(cp932));
    const std::span<const druvo_value> texts = sp.ElementValues();
    const std::span<const druvo_value> kinds = sp.KindValues();
    elements.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
      elements.push_back(
          {std::string(druvo::StringView(texts[i])), KindOfLabel(druvo::StringView(kinds[i]))});
    return elements;
  };
}

// Reads, converts, parses (one file at a time through plugin) and checks one script.
FileReport Tool::CheckScriptFile(const ssparse::ScriptFile& file,
                                 const ssparse::FileSettings& settings, std::mutex& plugin) {
  FileReport report;
  std::string bytes;
  try {
    bytes = ReadFile(file.path);
  } catch (const UsageError& e) {
    report.problems.push_back(e.what());
    report.status = kExitUsage;
    report.unreadable = 1;
    return report;
  }
  if (file.found_in_folder && ssparse::LooksBinary(bytes)) {
    report.binary_skipped = true;
    return report;
  }
  const ssparse::ElementsOf elements_of = ElementsUnder(settings.patterns, plugin);
  const ssparse::RuleLevels levels(settings.config, options_.rules, options_.quiet);
  const ssparse::CheckSettings check_settings{settings.encoding, options_.script_code_page,
                                              Switches()};
  try {
    ssparse::FileCheck check =
        ssparse::CheckFileBytes(std::move(bytes), check_settings, elements_of);
    check.findings = levels.Apply(std::move(check.findings));
    if (options_.fix || options_.diff) {
      const std::vector<ssparse::Edit> edits = ssparse::SafeEdits(check.findings);
      if (options_.diff) report.diff = ssparse::UnifiedDiff(file.name, check.source.file, edits);
      if (options_.fix && !edits.empty()) {
        std::string fixed = ssparse::ApplyEdits(check.source.file, edits);
        ssparse::WriteThroughRename(file.path, fixed);
        report.fixed = edits.size();
        // What is left is what the fixed file holds.
        check = ssparse::CheckFileBytes(std::move(fixed), check_settings, elements_of);
        check.findings = levels.Apply(std::move(check.findings));
      }
    }
    // SARIF counts columns in characters, whatever the unit chosen for people.
    ssparse::PlaceFindings(
        check.source, check.findings,
        options_.check_format == "sarif" ? ssparse::ColumnUnit::kChar : settings.column_unit);
    report.source.emplace(std::move(check.source));
    report.findings = std::move(check.findings);
  } catch (const druvo::ScriptError& e) {
    report.problems.push_back(
        file.name + ": the plug-in raised: " +
        Cp932Decoder(ssparse::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
    report.status = kExitPluginRaised;
  } catch (const std::runtime_error& e) {
    // The fixed file could not be written; the file is as it was.
    report.problems.push_back(e.what());
    report.status = kExitUsage;
  }
  return report;
}

// Files checked together: a plain script alone; or dictionaries read by a dialect, which are
// the loaded files of a ghost (read together in its order, the ghost's own definitions seen by
// each) or one dictionary in no ghost. files pairs the checked files with their dictionaries.
struct CheckJob {
  const ssp::dialects::Dialect* dialect = nullptr;  // null: a plain script
  const ssparse::FoundGhost* ghost = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> files;  // file index, dictionary index
};

// What each file is read as: its settings' dialect, where "auto" takes it from the ghost whose
// configuration loads it and reads any file in no ghost as one script. A file of a ghost that
// the configuration does not load is not checked (but for a named one under a chosen dialect):
// reports marks a dictionary among them, or a file named on the command line, as not loaded.
std::vector<CheckJob> Tool::PlanJobs(const std::vector<ssparse::ScriptFile>& files,
                                     const std::vector<ssparse::FileSettings>& settings,
                                     std::vector<FileReport>& reports) {
  std::vector<CheckJob> jobs;
  std::map<const ssparse::FoundGhost*, std::size_t> job_of_ghost;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& choice = settings[i].dialect;
    if (choice == "plain") {
      jobs.push_back({nullptr, nullptr, {{i, 0}}});
      continue;
    }
    const ssp::dialects::Dialect* chosen =
        choice == "auto" ? nullptr : ssp::dialects::DialectNamed(choice);
    // Standard input is a ghost's file only under the name --stdin-filename gives it.
    const bool from_stdin = files[i].path == "-";
    ssparse::GhostFinder::Place place;
    if (!from_stdin || !options_.stdin_filename.empty())
      place = ghosts_.For(from_stdin ? options_.stdin_filename : files[i].path);
    if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
    // A file named on the command line under a dialect chosen for it is checked even where its
    // ghost does not load it, on its own.
    if (place.ghost == nullptr ||
        (!place.loaded && chosen != nullptr && !files[i].found_in_folder)) {
      jobs.push_back({chosen, nullptr, {{i, 0}}});
    } else if (!place.loaded) {
      reports[i].not_loaded = place.dictionary || !files[i].found_in_folder;
    } else {
      const auto [it, fresh] = job_of_ghost.emplace(place.ghost, jobs.size());
      if (fresh) jobs.push_back({place.ghost->dialect, place.ghost, {}});
      jobs[it->second].files.emplace_back(i, *place.loaded);
    }
  }
  return jobs;
}

// Reads the dictionaries of a job and checks them together; each checked file gets its
// dictionary's findings at its own levels, fixed and placed as a plain script's are. The
// engine reads every script under the first file's pattern files.
void Tool::CheckDictionaryJob(const CheckJob& job, const std::vector<ssparse::ScriptFile>& files,
                              const std::vector<ssparse::FileSettings>& settings,
                              std::vector<FileReport>& reports, std::mutex& plugin) {
  namespace dialects = ssp::dialects;
  FileReport& first = reports[job.files.front().first];
  std::vector<dialects::Dictionary> dictionaries;
  if (job.ghost != nullptr) {
    for (const std::string& problem : job.ghost->files.problems) {
      first.problems.push_back(problem);
      first.status = kExitUsage;
      ++first.unreadable;
    }
    for (const dialects::GhostFile& f : job.ghost->files.loaded)
      dictionaries.push_back({f.path.string(), "", f.encoding});
  } else {
    dictionaries.push_back({files[job.files.front().first].path, "", {}});
  }
  std::vector<bool> read(dictionaries.size());
  for (const auto& [i, k] : job.files) {
    try {
      dictionaries[k].bytes = ReadFile(files[i].path);
      read[k] = true;
    } catch (const UsageError& e) {
      reports[i].problems.push_back(e.what());
      reports[i].status = kExitUsage;
      reports[i].unreadable = 1;
    }
  }
  // The dictionaries that are only read for what they define.
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    if (read[k]) continue;
    try {
      dictionaries[k].bytes = ReadFile(dictionaries[k].path);
    } catch (const UsageError& e) {
      first.problems.push_back(e.what());
      first.status = kExitUsage;
      ++first.unreadable;
    }
  }
  if (job.ghost == nullptr) {
    const std::size_t i = job.files.front().first;
    // A folder walk skips binary files, as it does under plain; a ghost's are loaded, so read.
    if (files[i].found_in_folder && ssparse::LooksBinary(dictionaries[0].bytes)) {
      reports[i].binary_skipped = true;
      return;
    }
    const ssparse::EncodingChoice choice = settings[i].encoding;
    const bool utf8 =
        choice == ssparse::EncodingChoice::kAuto
            ? ssparse::DetectEncoding(dictionaries[0].bytes) == ssparse::Encoding::kUtf8
            : choice == ssparse::EncodingChoice::kUtf8;
    dictionaries[0].encoding =
        utf8 ? dialects::TextEncoding::kUtf8 : dialects::TextEncoding::kCp932;
  }
  const ssparse::CheckSettings check_settings{ssparse::EncodingChoice::kAuto,
                                              options_.script_code_page, Switches()};
  const ssparse::ElementsOf elements_of =
      ElementsUnder(settings[job.files.front().first].patterns, plugin);
  try {
    std::vector<ssparse::FileCheck> checks =
        ssparse::CheckDictionaries(*job.dialect, dictionaries, check_settings, elements_of);
    const auto findings_of = [&](std::size_t i, std::size_t k) {
      return ssparse::RuleLevels(settings[i].config, options_.rules, options_.quiet)
          .Apply(checks[k].findings);
    };
    bool rewritten = false;
    if (options_.fix || options_.diff) {
      for (const auto& [i, k] : job.files) {
        if (!read[k]) continue;
        const std::vector<ssparse::Edit> edits = ssparse::SafeEdits(findings_of(i, k));
        if (options_.diff)
          reports[i].diff = ssparse::UnifiedDiff(files[i].name, dictionaries[k].bytes, edits);
        if (!options_.fix || edits.empty()) continue;
        std::string fixed = ssparse::ApplyEdits(dictionaries[k].bytes, edits);
        try {
          ssparse::WriteThroughRename(files[i].path, fixed);
        } catch (const std::runtime_error& e) {
          reports[i].problems.push_back(e.what());
          reports[i].status = kExitUsage;
          continue;
        }
        dictionaries[k].bytes = std::move(fixed);
        reports[i].fixed = edits.size();
        rewritten = true;
      }
    }
    // What is left is what the fixed dictionaries hold, read together again.
    if (rewritten)
      checks = ssparse::CheckDictionaries(*job.dialect, dictionaries, check_settings, elements_of);
    for (const auto& [i, k] : job.files) {
      if (!read[k]) continue;
      std::vector<ssparse::Finding> findings = findings_of(i, k);
      ssparse::PlaceFindings(
          checks[k].source, findings,
          options_.check_format == "sarif" ? ssparse::ColumnUnit::kChar : settings[i].column_unit);
      reports[i].findings = std::move(findings);
      reports[i].source.emplace(std::move(checks[k].source));
    }
  } catch (const druvo::ScriptError& e) {
    first.problems.push_back(
        files[job.files.front().first].name + ": the plug-in raised: " +
        Cp932Decoder(ssparse::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
    first.status = std::max(first.status, kExitPluginRaised);
  }
}

// Every job done, in parallel: -j threads take the next job each; reports keep the files' order.
void Tool::CheckScriptFiles(const std::vector<ssparse::ScriptFile>& files,
                            const std::vector<ssparse::FileSettings>& settings,
                            std::vector<FileReport>& reports) {
  const std::vector<CheckJob> jobs = PlanJobs(files, settings, reports);
  std::mutex plugin;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const CheckJob& job = jobs[j];
      if (job.dialect == nullptr) {
        const std::size_t i = job.files.front().first;
        reports[i] = CheckScriptFile(files[i], settings[i], plugin);
      } else {
        CheckDictionaryJob(job, files, settings, reports, plugin);
      }
    }
  };
  const unsigned jobs_at_once =
      options_.jobs != 0 ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned j = 1; j < std::min<std::size_t>(jobs_at_once, jobs.size()); ++j)
    workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
}

void WriteStderr(std::string_view bytes) { std::cerr << bytes; }

int Tool::Check() {
  if (!options_.explain.empty()) {
    const bool all = options_.explain == "all";
    const char* between = "";
    for (const ssparse::Rule& r : ssparse::Rules()) {
      if (!all && options_.explain != r.name) continue;
      std::cout << between << ssparse::RuleExplanation(r);
      between = "\n";
    }
    return 0;
  }
  const ssparse::CommandLineChoices choices = CheckChoices();
  std::vector<std::string> problems;
  std::vector<ssparse::ScriptFile> files = ssparse::CollectScripts(
      options_.paths.empty() ? std::vector<std::string>{"-"} : options_.paths, problems,
      [&](const std::string& path, const std::string& relative) {
        return ssparse::WalkKeeps(ConfigFor({path, path, true}), choices, path, relative);
      });
  std::vector<ssparse::FileSettings> settings;
  for (ssparse::ScriptFile& file : files) {
    if (file.path == "-" && !options_.stdin_filename.empty()) file.name = options_.stdin_filename;
    if (file.path == "-" && options_.fix)
      throw UsageError(
          "--fix writes each file back, and standard input is no file; name the file, "
          "or see the changes with --diff");
    settings.push_back(ssparse::SettingsFor(ConfigFor(file), choices));
  }
  int status = problems.empty() ? 0 : kExitUsage;
  ssparse::CheckCounts counts{.unreadable = problems.size()};
  for (const std::string& p : problems) PrintMessage(p, terminal_);

  const std::optional<ssparse::CheckFormat> format =
      ssparse::CheckFormatNamed(options_.check_format);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  // --diff shows the changes alone, as diff does.
  ssparse::FindingPrinter printer(options_.diff ? +[](std::string_view) {} : WriteStdout,
                                  WriteStderr, *format,
                                  {.color = ColourWanted(options_.color, terminal),
                                   .show_source = options_.show_source || terminal,
                                   .width = TerminalWidth()},
                                  options_.max_per_file, SSP_VERSION);

  // The pattern files first: the findings of the scripts depend on them, and a set that the
  // plug-in would refuse leaves no script to check.
  const std::vector<CheckedPatternFile> patterns = CheckPatternFiles(settings);
  for (const CheckedPatternFile& p : patterns) printer.Print(p.name, p.findings, &p.source);
  // A tag file that the plug-in refuses would fail every script the same way: said once.
  for (const CheckedPatternFile& p : patterns)
    if (p.faulty) {
      if (*format == ssparse::CheckFormat::kSarif) printer.Finish(counts, false);
      PrintMessage("no script checked: " + p.name + " has tag lines that the plug-in refuses",
                   terminal_);
      return kExitUsage;
    }
  druvo::SpSession& sp = Session();
  sp.SetInt("leset", options_.no_leave_escape ? 0 : 1);
  sp.SetInt("eimset", options_.escape_invalid_meta ? 1 : 0);
  std::vector<FileReport> reports(files.size());
  CheckScriptFiles(files, settings, reports);

  std::size_t fixed = 0, fixed_files = 0;
  bool changes = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileReport& r = reports[i];
    for (const std::string& problem : r.problems) PrintMessage(problem, terminal_);
    status = std::max(status, r.status);
    counts.files += r.source.has_value();
    counts.binary_skipped += r.binary_skipped;
    counts.unreadable += r.unreadable;
    counts.not_loaded += r.not_loaded;
    fixed += r.fixed;
    fixed_files += r.fixed != 0;
    changes |= !r.diff.empty();
    WriteStdout(r.diff);
    printer.Print(files[i].name, r.findings, r.source ? &*r.source : nullptr);
  }
  if (!options_.diff) printer.Finish(counts, options_.statistics);
  if (fixed != 0)
    PrintMessage("fixed " + std::to_string(fixed) + " finding" + (fixed == 1 ? "" : "s") + " in " +
                     std::to_string(fixed_files) + " file" + (fixed_files == 1 ? "" : "s"),
                 terminal_);
  if (status != 0) return status;
  if (options_.diff) return changes ? 1 : 0;
  const std::size_t max_warnings = options_.strict ? 0 : options_.max_warnings.value_or(SIZE_MAX);
  return printer.errors() != 0 || printer.warnings() > max_warnings ? 1 : 0;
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

// The language server on standard input and output, parsing through the plug-in.
int Tool::Lsp() {
  druvo::SpSession& sp = Session();
  std::optional<ssparse::lsp::ParseSetup> set;  // what the parser object was last given
  ssparse::lsp::ServerOptions server{
      .parse =
          [&](std::string_view cp932, const ssparse::lsp::ParseSetup& setup) {
            try {
              if (!set || set->tags != setup.tags) sp.SetText("tagset", setup.tags);
              if (!set || set->metas != setup.metas) sp.SetText("metaset", setup.metas);
              sp.SetInt("leset", setup.leave_escape ? 1 : 0);
              sp.SetInt("eimset", setup.escape_invalid_meta ? 1 : 0);
              set = setup;
              sp.Parse(std::string(cp932));
            } catch (const druvo::ScriptError& e) {
              set.reset();
              throw std::runtime_error(
                  Cp932Decoder(ssparse::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
            }
            const std::span<const druvo_value> texts = sp.ElementValues();
            const std::span<const druvo_value> kinds = sp.KindValues();
            std::vector<ssparse::Element> elements;
            elements.reserve(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i)
              elements.push_back({std::string(druvo::StringView(texts[i])),
                                  KindOfLabel(druvo::StringView(kinds[i]))});
            return elements;
          },
      .builtin_tags = ssp::kBuiltinTags,
      .builtin_metas = ssp::kBuiltinMetas,
      .double_byte = options_.codepage == "932",
      .version = SSP_VERSION};
  return ssparse::lsp::RunStdio(std::move(server));
}

// rc, unless what was printed could not all be written: then exit status 2 with the system's
// message, so that a full disk or a closed pipe is not reported as success.
int FinishOutput(int rc) {
  errno = 0;
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  if (!failed) return rc;
  const int error = g_write_errno != 0 ? g_write_errno : errno;
  std::cerr << "ssparse: cannot write standard output: "
            << (error != 0 ? std::strerror(error) : "write error") << "\n";
  return kExitUsage;
}

void AddInputEncodingOption(CLI::App& command, Options& o) {
  command
      .add_option_function<std::string>(
          "--input-encoding",
          [&o](const std::string& name) {
            o.input_encoding = *ssparse::EncodingChoiceNamed(name);
            o.input_encoding_given = true;
          },
          "Encoding of the script and pattern files: auto (default: UTF-8 after a byte order mark "
          "or when the file is valid UTF-8 with a non-ASCII byte, else code page 932), cp932 "
          "(also sjis, shift_jis, ms932, windows-31j) or utf-8 (also utf8)")
      ->check(
          [](const std::string& name) {
            return ssparse::EncodingChoiceNamed(name)
                       ? std::string()
                       : "'" + name + "' is no encoding; use auto, cp932 or utf-8";
          },
          "ENCODING");
}

// The options that decide how a script is parsed: its pattern lists, switches and encoding.
void AddParseOptions(CLI::App& command, Options& o, const std::string& patterns_note) {
  command
      .add_option("--tags", o.tags_file,
                  "Tag pattern lines" + patterns_note + " (default: the built-in set)")
      ->check(CLI::ExistingFile);
  command
      .add_option("--metas", o.metas_file,
                  "Meta pattern lines" + patterns_note + " (default: the built-in set)")
      ->check(CLI::ExistingFile);
  command.add_flag("--no-leave-escape", o.no_leave_escape, "Drop the backslash of \\\\ and \\%");
  command.add_flag("--escape-invalid-meta", o.escape_invalid_meta,
                   "Write a % that begins no meta word as \\%");
  AddInputEncodingOption(command, o);
}

// The names of a comma list.
std::vector<std::string> CommaList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    const std::size_t end = std::min(list.find(',', begin), list.size());
    names.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

std::vector<std::string> RuleNames() {
  std::vector<std::string> names = {"all"};
  for (const ssparse::Rule& r : ssparse::Rules()) names.emplace_back(r.name);
  return names;
}

// An option that takes a comma list of rules, each switched on or off in the order given on
// the command line (with --rule), so that the last one given wins.
void AddRuleSwitch(CLI::App& command, Options& o, const std::string& name, bool on,
                   const std::string& help) {
  command
      .add_option_function<std::string>(
          name,
          [&o, on](const std::string& list) {
            for (std::string& rule : CommaList(list))
              o.rules.push_back(
                  {std::move(rule), on ? ssparse::Level::kDefault : ssparse::Level::kOff});
          },
          help)
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(
          [](const std::string& list) {
            for (const std::string& rule : CommaList(list)) {
              bool known = rule == "all";
              for (const ssparse::Rule& r : ssparse::Rules()) known = known || rule == r.name;
              if (!known) return "'" + rule + "' is no rule; 'ssparse check --help' lists them";
            }
            return std::string();
          },
          "RULE[,RULE...]");
}

// The rules, for "ssparse check --help".
std::string RulesHelp() {
  std::string help =
      "Rules (all on; --no-warn RULE turns one off, --warn RULE on again, --rule RULE=LEVEL "
      "sets its level; --explain RULE tells more):\n";
  for (const ssparse::Rule& r : ssparse::Rules()) {
    std::string name = std::string("  ") + r.name;
    name.resize(24, ' ');
    help += name + (r.severity == ssparse::Severity::kError ? "error    " : "warning  ") + r.what +
            "\n";
  }
  help +=
      "ssparse.toml (looked up from each file's folder upwards; the nearest wins; the command "
      "line wins over it):\n"
      "  encoding = \"utf-8\"          auto, cp932 or utf-8, as --input-encoding\n"
      "  column-unit = \"byte\"        char or byte, as --column-unit\n"
      "  dialect = \"plain\"           auto, plain or yaya, as --dialect\n"
      "  include = [\"**/*.txt\"]      as --include, relative to the file's folder\n"
      "  exclude = [\"old/**\"]        as --exclude\n"
      "  [rules]                     unknown-meta = \"error\", open-section = \"off\", all = ...\n"
      "  [patterns]                  tags = \"t.txt\", metas = \"m.txt\" (replace a built-in "
      "set),\n"
      "                              extend-tags = [\"x.txt\"], extend-metas = [...] (added before "
      "it)\n"
      "Exit status: 0 clean (no error, and no more warnings than --max-warnings), 1 findings, "
      "2 the check could not be done (bad arguments, an unreadable path, a faulty ssparse.toml "
      "or pattern file, a dictionary that a ghost loads but that cannot be read).";
  return help;
}

// Whether argv names a command of app as its first word that is not an option.
std::optional<std::string> UnknownCommand(const CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  for (const CLI::App* sub : app.get_subcommands({}))
    if (sub->get_name() == argv[1]) return std::nullopt;
  return std::string(argv[1]);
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
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("ssparse ") + SSP_VERSION);
  app.allow_windows_style_options(false);  // "/path" is a file, not an option, on Windows too
  app.add_option("--plugin", o.plugin,
                 "The plug-in module (default: the one beside ssparse, then the installed one)");
  app.add_option("--codepage", o.codepage,
                 "Lead-byte set the module sees: 932 or none (default 932)")
      ->check(CLI::IsMember({"932", "none"}));

  CLI::App* parse = app.add_subcommand("parse", "Parse a script and print its elements");
  parse->add_option("file", o.file, "Script file, or - for standard input (default)");
  AddParseOptions(*parse, o, "");
  parse
      ->add_option("--format", o.format,
                   "table (default on a terminal), jsonl (default otherwise) or summary")
      ->check(CLI::IsMember({"table", "jsonl", "summary"}));

  CLI::App* check = app.add_subcommand(
      "check", "Check scripts and report what is wrong in them, as compilers do");
  check->add_option("paths", o.paths,
                    "Files, folders (searched below), or - for standard input (default)");
  AddParseOptions(*check, o, ", checked too");
  check
      ->add_option("--format", o.check_format,
                   "text (default), jsonl, sarif (SARIF 2.1.0) or github (GitHub Actions "
                   "annotations)")
      ->check(CLI::IsMember({"text", "jsonl", "sarif", "github"}));
  check->add_flag("--strict", o.strict, "Exit status 1 for warnings too (--max-warnings 0)");
  check->add_flag("--show-source", o.show_source,
                  "Show the source line and a caret under each finding (default on a terminal)");
  check
      ->add_option("--color", o.color,
                   "auto (default: on a terminal, unless NO_COLOR is set), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  std::string rule_names = "all";
  for (const ssparse::Rule& r : ssparse::Rules()) rule_names += std::string(", ") + r.name;
  AddRuleSwitch(*check, o, "--warn", true,
                "Report these rules (" + rule_names + "); of --warn and --no-warn the last wins");
  AddRuleSwitch(*check, o, "--no-warn", false, "Do not report these rules");
  check
      ->add_option_function<std::string>(
          "--rule",
          [&o](const std::string& setting) {
            o.rules.push_back(*ssparse::ParseRuleSetting(setting));
          },
          "NAME=error|warning|off: report rule NAME at that level (repeatable; wins over "
          "ssparse.toml)")
      ->check(ssparse::RuleSettingProblem, "NAME=LEVEL")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  check->add_flag("-q,--quiet", o.quiet, "Report errors only");
  check->add_option("--max-warnings", o.max_warnings,
                    "Exit status 1 when more than N warnings are found");
  check->add_flag("--statistics", o.statistics,
                  "After the findings, how many each rule found (on stderr beside jsonl, sarif "
                  "and github)");
  check->add_option("--explain", o.explain, "What RULE finds, why, an example and its fix")
      ->check(CLI::IsMember(RuleNames()));
  check->add_option("--config", o.config_file,
                    "The ssparse.toml for every file (default: the nearest one in the file's "
                    "folder or above)");
  check->add_flag("--no-config", o.no_config, "Read no ssparse.toml");
  check->add_option("--include", o.include,
                    "Folder walks take only files that GLOB chooses (repeatable; relative to the "
                    "folder named; a GLOB without \"/\" matches any name below it; ** for any "
                    "depth)");
  check->add_option("--exclude", o.exclude,
                    "Folder walks leave out files that GLOB chooses, and folders it names "
                    "(repeatable)");
  check->add_option("--stdin-filename", o.stdin_filename,
                    "The name shown for standard input, and where its ssparse.toml and its "
                    "ghost are looked up from");
  check->add_flag("--fix", o.fix,
                  "Apply the safe fixes (\\y escaped as \\\\y, %x as \\%x, a \"]\" after the "
                  "number of a parameter never closed, as in \\_w[500) and write each file back "
                  "in its own encoding; then report what remains. In a dictionary only a fix "
                  "inside one literal's text is made: none beside a macro's text or an embedded "
                  "expression, at the join of two pieces, after a doubled quote, at the start of "
                  "a continued line or at either end of a script");
  check->add_flag("--diff", o.diff,
                  "Print the fixes that --fix would write as a unified diff, and write nothing "
                  "(exit status 1 when there is one)");
  check
      ->add_option_function<std::string>(
          "--column-unit",
          [&o](const std::string& unit) { o.column_unit = ssparse::ColumnUnitNamed(unit); },
          "What a column counts: char (default: characters, a double-byte character or a UTF-8 "
          "code point as one) or byte (bytes from the line's start, as vim's quickfix reads "
          "them); wins over ssparse.toml's column-unit")
      ->check(CLI::IsMember({"char", "byte"}));
  check
      ->add_option_function<std::string>(
          "--dialect", [&o](const std::string& name) { o.dialect = name; },
          "How files hold scripts: auto (default: the dictionaries that a YAYA ghost's "
          "configuration loads, in its charset, and no other file of the ghost; every file in no "
          "ghost as one script), plain (every file one script) or yaya (every file a YAYA "
          "dictionary, read with its ghost where one loads it; a file named here that its ghost "
          "does not load, on its own); wins over ssparse.toml's dialect")
      ->check(
          [](const std::string& name) {
            return ssparse::IsDialectChoice(name)
                       ? std::string()
                       : "'" + name + "' is no dialect; use " + ssparse::DialectChoices();
          },
          "DIALECT");
  check->add_option("-j,--jobs", o.jobs, "Files read and checked at once (default: the cores)");
  check
      ->add_option_function<std::string>(
          "--script-encoding",
          [&o](const std::string& name) {
            o.script_code_page = ssparse::ScriptCodePageOf(*ssparse::EncodingChoiceNamed(name));
          },
          "The encoding in which the baseware gets the scripts: cp932 makes every character "
          "without a code page 932 form an encoding error; auto (default) takes each file's own")
      ->check(
          [](const std::string& name) {
            return ssparse::EncodingChoiceNamed(name)
                       ? std::string()
                       : "'" + name + "' is no encoding; use auto, cp932 or utf-8";
          },
          "ENCODING");
  check->add_option("--max-per-file", o.max_per_file,
                    "Findings printed for one file before the rest are only counted (default "
                    "200; 0 prints all)");
  check->footer(RulesHelp());

  CLI::App* show = app.add_subcommand(
      "show", "Print a script with tags, meta words, errors and text each in their own colour");
  show->add_option("file", o.file, "Script file, or - for standard input (default)");
  AddParseOptions(*show, o, "");
  show->add_option("--color", o.color,
                   "auto (default: on a terminal, unless NO_COLOR is set), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  show->add_flag("--raw", o.raw,
                 "Print the file's bytes as they are instead of in the terminal's encoding (where "
                 "a byte that is no character is shown as <HH>)");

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
  patterns->footer(kPatternLanguageHelp);
  patterns->add_option("set", o.which, "tags or metas")
      ->required()
      ->check(CLI::IsMember({"tags", "metas"}));

  CLI::App* info = app.add_subcommand("info", "The plug-in's information entry points");

  CLI::App* lsp = app.add_subcommand(
      "lsp", "Run the language server on standard input and output (Language Server Protocol)");

  for (CLI::App* sub : {parse, check, show, match, getparam, escparam, patterns, info, lsp})
    sub->fallthrough();

  if (const std::optional<std::string> command = UnknownCommand(app, argc, argv)) {
    std::cerr << "ssparse: '" << *command << "' is not a command; see 'ssparse --help'\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return FinishOutput(rc == 0 ? 0 : kExitUsage);
  }

  const std::string terminal = ssparse::TerminalEncoding();
  Tool tool(o, terminal);
  try {
    int rc = 0;
    if (*parse)
      rc = tool.Parse();
    else if (*check)
      rc = tool.Check();
    else if (*show)
      rc = tool.Show();
    else if (*match)
      rc = tool.Match();
    else if (*getparam)
      rc = tool.GetParam();
    else if (*escparam)
      rc = tool.EscParam();
    else if (*patterns)
      rc = tool.Patterns();
    else if (*lsp)
      rc = tool.Lsp();
    else
      rc = tool.Info();
    return FinishOutput(rc);
  } catch (const druvo::ScriptError& e) {
    // The plug-in's messages are code page 932.
    std::cerr << "ssparse: "
              << Cp932Decoder(terminal, Cp932Decoder::Invalid::kHexEscape, true)(e.what()) << "\n";
    return kExitPluginRaised;
  } catch (const PluginFailure& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitPluginRaised;
  } catch (const UsageError& e) {
    PrintMessage(e.what(), terminal);
    return kExitUsage;
  } catch (const ssparse::ConfigError& e) {
    PrintMessage(e.what(), terminal);
    return kExitUsage;
  } catch (const druvo::HostError& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::logic_error& e) {
    // The elements do not cover the script as the module steps through it: another module
    // than ours, or a fault of ours; either way no place printed would be right.
    std::cerr << "ssparse: cannot place the plug-in's elements in the script: " << e.what() << "\n";
    return kExitPluginRaised;
  } catch (const std::exception& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  }
}
