// The C functions that the package's JavaScript calls: the engine (TSsParser), and the check
// session of ssparse over files handed in as a map, with results laid out in flat buffers that
// the JavaScript reads without a call per element. Texts arrive and leave as UTF-8.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_session.h"
#include "code_pages.h"
#include "engine_messages.h"
#include "file_tree.h"
#include "finding_lines.h"
#include "folder_walk.h"
#include "json_escape.h"
#include "lead_bytes.h"
#include "machine_forms.h"
#include "pattern_codes.h"
#include "script_source.h"
#include "tag_catalog.h"
#include "text_encoding.h"

namespace {

// Where a byte offset of a UTF-8 text stands in UTF-16 units; moves forward or back from the
// offset asked last, so that offsets asked in file order cost one pass.
class Utf16Units {
 public:
  explicit Utf16Units(std::string_view utf8) : text_(utf8) {}

  std::size_t At(std::size_t offset) {
    while (offset_ < offset) units_ += Weight(text_[offset_++]);
    while (offset_ > offset) units_ -= Weight(text_[--offset_]);
    return units_;
  }

 private:
  // A sequence counts at its first byte: two units for a character beyond the 16-bit plane.
  static std::size_t Weight(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) return 0;
    return b >= 0xF0 ? 2 : 1;
  }

  std::string_view text_;
  std::size_t offset_ = 0, units_ = 0;
};

std::size_t Utf16Length(std::string_view utf8) { return Utf16Units(utf8).At(utf8.size()); }

enum class Status : int {
  kOk = 0,
  kEngineError = 1,
  kOutOfMemory = 2,
  kInternal = 3,
  kBadOption = 4
};

// An option of a check that the session does not take (an unknown rule, level or dialect): the
// sentence that says what to write.
class BadOption : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Settings {
  bool leave_escape, escape_invalid_meta, double_byte;
};

// The code page whose Lead-byte set a parse steps with: 932, or one without double-byte
// characters.
unsigned CodePageOf(bool double_byte) { return double_byte ? 932 : 1252; }

// The fields of a record of ssp_check: a finding's severity (Severity), offset, length, line,
// column, end line, end column; its fix: -1 for none, 0 offered, 1 safe, and the fix's offset
// and length; then where its texts lie in the text, one after another (UTF-16 units): where
// the rule begins, and where the rule, the message, the script's text and the fix's
// replacement end.
constexpr std::size_t kFindingFields = 15;
// The columns of a parse's elements (ssp_columns), one after another: kinds, offsets, lengths,
// lines, columns, and where each element's text ends.
enum Column : std::size_t { kKinds, kOffsets, kLengths, kLines, kColumnNumbers, kTextEnds };
constexpr std::size_t kColumns = 6;

// The files of a check, as the JavaScript handed them in: each by its path in the tree (as
// ssp::ghost::Normalized gives it), with its index among the files given and whether it was a
// string (its offsets then go out in UTF-16 units where it is read as UTF-8).
struct GivenFiles {
  std::map<std::string, std::string> bytes;
  std::map<std::string, std::size_t> index;
  std::set<std::string> strings;
};

// One parser of the package: its pattern lists and switches, and the results of its last call.
struct Parser {
  explicit Parser(const Settings& s)
      : engine(nullptr, ssp::language::LeadBytesOfCodePage(CodePageOf(s.double_byte))),
        settings(s) {}

  TSsParser engine;
  Settings settings;
  std::string tags_cp932, metas_cp932;  // the pattern lines the engine was given
  GivenFiles files;                     // of the next check, which takes them
  // Of the last check of files: per file checked, its index among the files given, its first
  // record and its number of records.
  std::vector<std::int32_t> file_table;
  std::string problems;  // of the last check of files: a JSON array of sentences
  // The records of the last check, kFindingFields to a record, and how many the last call
  // gave (of a parse: its elements, laid out in columns).
  std::vector<std::int32_t> records;
  std::size_t record_count = 0;
  std::string text;  // UTF-8: the texts that the records point into
  // Whether the last parse's texts are the script's own, each at its element's offset and
  // length (so the text above is empty, and JavaScript slices the string it gave).
  bool texts_are_script = false;
  // Where JavaScript writes the script of the next call (ssp_input), kept from call to call.
  std::unique_ptr<char[]> input;
  std::size_t input_capacity = 0;
  std::string error;         // the engine's message as it raised it, in code page 932
  std::string error_text;    // the same as UTF-8
  std::string error_reason;  // what the engine's message says, in English (UTF-8)
  // The elements of the last parse as columns (see ssp_columns).
  std::vector<std::int32_t> columns;
};

ssp::EncodingChoice ChoiceOf(int encoding) {
  return encoding == 1   ? ssp::EncodingChoice::kCp932
         : encoding == 2 ? ssp::EncodingChoice::kUtf8
                         : ssp::EncodingChoice::kAuto;
}

ssp::ScanSwitches SwitchesOf(const Settings& s) {
  return {.leave_escape = s.leave_escape,
          .escape_invalid_meta = s.escape_invalid_meta,
          .double_byte = s.double_byte};
}

// The engine's static helpers (GetParam, EscapeParam, Match) step with the process's Lead-byte
// set, so each helper call sets it first; JavaScript runs one call at a time.
void UseCodePageForHelpers(bool double_byte) {
  const unsigned code_page = CodePageOf(double_byte);
  if (ssp::codepage::CurrentAnsiCodePage() != code_page)
    ssp::codepage::LoadLeadBytesForCodePage(code_page);
}

// A copy of script with the room after it that the engine's parse needs, so that the engine
// parses it where it lies instead of copying it once more.
std::string WithRoomAfter(std::string_view script) {
  std::string copy;
  copy.reserve(script.size() + TSsParser::kRoomAfterInput);
  copy = script;
  return copy;
}

// UTF-8 text as code page 932; a character without a form there becomes the placeholder.
std::string Cp932Of(std::string_view utf8) {
  std::vector<ssp::EncodingProblem> problems;
  return ssp::Utf8ToCp932(utf8, problems);
}

std::string Utf8Of(std::string_view cp932) {
  return ssp::Cp932Decoder(ssp::kUtf8, ssp::Cp932Decoder::Invalid::kReplacementChar, false)(cp932);
}

std::int32_t Int(std::size_t n) { return static_cast<std::int32_t>(n); }

// [offset, offset + length) of a UTF-8 text in UTF-16 units.
void ToUtf16(Utf16Units& units, std::size_t& offset, std::size_t& length) {
  const std::size_t end = offset + length;
  offset = units.At(offset);
  length = units.At(end) - offset;
}

// Whether the text of every element of a parse of source is the script's own bytes at the
// element's place: a UTF-8 script whose escapes the parse writes as they are.
bool TextsCanBeScript(const Parser& p, const ssp::SourceText& source) {
  return source.encoding == ssp::Encoding::kUtf8 && p.settings.leave_escape &&
         !p.settings.escape_invalid_meta;
}

// Lays out the elements of the engine's last parse of source as columns, each placed in the
// file as `ssparse parse` places it. With texts_from_script, an element's text is not written
// out (JavaScript takes it from its own string at the element's place): returns false, having
// laid out nothing whole, when an element's text is not the file's bytes there (it begins or
// ends inside a character), so that the caller lays them out again with their texts.
bool PlaceElements(Parser& p, const ssp::SourceText& source, bool utf16, bool texts_from_script) {
  ssp::ElementPlacer placer(source, SwitchesOf(p.settings));
  // One decoder for every element: one per element costs a parse of the ghost corpus about a
  // quarter more in the module (bench/npm/README.md).
  ssp::Cp932Decoder to_utf8(ssp::kUtf8, ssp::Cp932Decoder::Invalid::kReplacementChar, false);
  Utf16Units units(source.file);
  const bool utf8_file = source.encoding == ssp::Encoding::kUtf8;
  const auto count = static_cast<std::size_t>(p.engine.Count());
  p.columns.resize(count * kColumns);
  std::int32_t* const column[kColumns] = {
      p.columns.data(),
      p.columns.data() + count * kOffsets,
      p.columns.data() + count * kLengths,
      p.columns.data() + count * kLines,
      p.columns.data() + count * kColumnNumbers,
      p.columns.data() + count * kTextEnds,
  };
  p.text.clear();
  if (!texts_from_script) p.text.reserve(source.file.size() + source.file.size() / 2);
  std::size_t text_units = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    const std::string_view bytes = p.engine.StrView(index);
    const TSsMarkUpType type = p.engine.MarkUpType(index);
    const ssp::ElementPlace place = placer.Next(bytes, type == mtString);
    const std::optional<std::string>& own = placer.FileText();
    std::size_t offset = place.offset, length = place.length;
    if (utf16) ToUtf16(units, offset, length);
    if (texts_from_script) {
      if (!own) return false;
      text_units = offset + length;
    } else {
      const std::size_t text_begin = p.text.size();
      if (utf8_file && own)
        p.text += *own;
      else
        to_utf8.AppendTo(p.text, bytes);
      text_units += Utf16Length(std::string_view(p.text).substr(text_begin));
    }
    column[kKinds][i] = static_cast<std::int32_t>(ssp::language::KindOfMarkType(type));
    column[kOffsets][i] = Int(offset);
    column[kLengths][i] = Int(length);
    column[kLines][i] = Int(place.at.line);
    column[kColumnNumbers][i] = Int(place.at.column);
    column[kTextEnds][i] = Int(text_units);
  }
  p.record_count = count;
  return true;
}

// Parses source and lays out each element, placed in the file as `ssparse parse` places it;
// with texts_from_script (a script that JavaScript gave as a string), without their texts where
// each is the script's own.
void ParseSource(Parser& p, const ssp::SourceText& source, bool utf16, bool texts_from_script) {
  p.engine.SetInputString(WithRoomAfter(source.Cp932()));
  p.texts_are_script =
      texts_from_script && TextsCanBeScript(p, source) && PlaceElements(p, source, utf16, true);
  if (!p.texts_are_script) PlaceElements(p, source, utf16, false);
}

// The text that the records point into, and its length in UTF-16 units.
class RecordText {
 public:
  explicit RecordText(std::string& text) : text_(text) {}
  // Appends utf8 and returns where it ends, in UTF-16 units.
  std::int32_t Append(std::string_view utf8) {
    text_ += utf8;
    units_ += Utf16Length(utf8);
    return Int(units_);
  }
  std::int32_t Units() const { return Int(units_); }

 private:
  std::string& text_;
  std::size_t units_ = 0;
};

// The record of f, placed at place, as `ssparse check --format jsonl` gives it, with the fix that
// --fix applies (safe) or offers; its texts, as UTF-8, go to text.
void AddFindingRecord(Parser& p, RecordText& text, const ssp::Finding& f,
                      const ssp::FindingPlace& place, bool cp932_file) {
  const std::int32_t fix = !f.edit ? -1 : f.edit->safe ? 1 : 0;
  const std::int32_t texts_begin = text.Units();
  const std::int32_t rule_end = text.Append(ssp::RuleName(f.rule));
  const std::int32_t message_end = text.Append(f.message);
  const std::int32_t text_end = text.Append(f.text);
  const std::int32_t replacement_end =
      !f.edit ? text_end
              : text.Append(cp932_file ? Utf8Of(f.edit->replacement) : f.edit->replacement);
  p.records.insert(
      p.records.end(),
      {static_cast<std::int32_t>(f.severity), Int(f.offset), Int(f.length), Int(place.at.line),
       Int(place.at.column), Int(place.end.line), Int(place.end.column), fix,
       f.edit ? Int(f.edit->offset) : 0, f.edit ? Int(f.edit->length) : 0, texts_begin, rule_end,
       message_end, text_end, replacement_end});
}

// What a check is asked beside its files: the dialect ("auto", "plain" or a dialect's name), the
// path of the script (empty: none given), and the rules' levels as --rule writes them.
struct CheckRequest {
  std::string dialect = "auto";
  std::string path;
  std::vector<ssp::RuleSetting> rules;
};

// The request as the JavaScript writes it: the dialect on the first line, the path on the second,
// then one NAME=LEVEL a line, in the order given (the last word on a rule wins). Raises
// BadOption for a dialect or a setting that the session does not take.
CheckRequest ParseRequest(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  CheckRequest request;
  if (!lines.empty() && !lines[0].empty()) request.dialect = lines[0];
  if (!ssp::IsDialectChoice(request.dialect))
    throw BadOption("option dialect is '" + request.dialect + "'; use " + ssp::DialectChoices());
  if (lines.size() > 1) request.path = lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::optional<ssp::RuleSetting> setting = ssp::ParseRuleSetting(lines[i]);
    if (!setting) throw BadOption("option rules: " + ssp::RuleSettingProblem(lines[i]));
    request.rules.push_back(*setting);
  }
  return request;
}

// The session's options for a check by p: no ssparse.toml, the parser's pattern lines as the
// built-in sets and its switches, the request's dialect and rules, one job at a time.
ssp::SessionOptions SessionOptionsFor(const Parser& p, const CheckRequest& request, int encoding) {
  ssp::SessionOptions o;
  o.configs = ssp::SessionOptions::Configs::kNone;
  o.choices.encoding = ChoiceOf(encoding);
  o.choices.dialect = request.dialect;
  o.choices.rules = request.rules;
  o.switches = SwitchesOf(p.settings);
  o.builtin_tags = p.tags_cp932;
  o.builtin_metas = p.metas_cp932;
  o.jobs = 1;
  return o;
}

// The session's parse: the parser's engine, whose pattern lines are the session's only sets (no
// pattern file is read here).
ssp::ParseScript EngineParse(Parser& p) {
  return [&p](std::string_view cp932, const ssp::ParseSetup&) {
    p.engine.SetInputString(WithRoomAfter(cp932));
    ssp::ScriptElements elements(cp932);
    const std::int32_t count = p.engine.Count();
    elements.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
      elements.Add(p.engine.StrView(i), ssp::language::KindOfMarkType(p.engine.MarkUpType(i)));
    return elements;
  };
}

// The session's I/O over the files given: read from the tree, nothing written, ghosts found in
// the tree.
ssp::CheckIo TreeIo(const ssp::ghost::MapTree& tree) {
  ssp::CheckIo io;
  io.read = [&tree](const std::string& path) {
    std::optional<std::string> bytes = tree.Read(ssp::ghost::Normalized(path));
    if (!bytes)
      throw std::runtime_error("cannot read " + path + ": it is not among the files given");
    return std::move(*bytes);
  };
  io.write = [](const std::string& path, std::string_view) {
    throw std::runtime_error("cannot write " + path + ": the package writes no file");
  };
  io.open_text = [](const std::filesystem::path&) -> std::optional<std::string_view> {
    return std::nullopt;
  };
  io.version = [](const std::string&) { return std::string(); };
  io.ghost_tree = &tree;
  return io;
}

// The records of a file's findings, as `ssparse check --format jsonl` gives them; offsets in
// UTF-16 units when utf16 is set and the file was read as UTF-8.
void AddReportRecords(Parser& p, RecordText& text, const ssp::FileReport& report, bool utf16) {
  const bool cp932_file = report.source->encoding != ssp::Encoding::kUtf8;
  utf16 = utf16 && !cp932_file;
  const ssp::SourceText& source = *report.source;
  const ssp::LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
  const std::vector<ssp::FindingPlace> places =
      ssp::PlacesOf(lines, report.findings, ssp::CountOf(report.column_unit));
  Utf16Units units(source.file);
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    ssp::Finding f = report.findings[i];
    if (utf16) {
      ToUtf16(units, f.offset, f.length);
      if (f.edit) ToUtf16(units, f.edit->offset, f.edit->length);
    }
    AddFindingRecord(p, text, f, places[i], cp932_file);
  }
}

// The problems of the reports, as a JSON array of sentences.
std::string ProblemsJson(const std::vector<ssp::FileReport>& reports) {
  std::string json = "[";
  for (const ssp::FileReport& report : reports)
    for (const ssp::CheckProblem& problem : report.problems) {
      if (json.size() > 1) json += ',';
      ssp::AppendJsonString(json, problem.message);
    }
  return json + "]";
}

// The path under which a script without one is checked: no folder, so in no ghost.
constexpr std::string_view kUnnamedScript = "<script>";

// The findings of one script at request.path among the files given (a ghost's dictionary is
// read with the ghost's other files), as `ssparse check --stdin-filename PATH --format jsonl`
// gives them, one record each.
void CheckScript(Parser& p, std::string bytes, int encoding, bool utf16,
                 const CheckRequest& request) {
  const std::string path =
      request.path.empty() ? std::string(kUnnamedScript) : ssp::ghost::Normalized(request.path);
  GivenFiles given = std::move(p.files);
  p.files = {};
  given.bytes.insert_or_assign(path, std::move(bytes));
  const ssp::ghost::MapTree tree(given.bytes);
  given.bytes.clear();
  ssp::CheckSession session(SessionOptionsFor(p, request, encoding), TreeIo(tree), EngineParse(p));
  const std::vector<ssp::ScriptFile> files{{path, path, false}};
  const std::vector<ssp::FileSetup> setups{session.SetupFor(path)};
  const std::vector<ssp::FileReport> reports = session.CheckFiles(files, setups);
  RecordText text(p.text);
  if (reports[0].source) AddReportRecords(p, text, reports[0], utf16);
  p.record_count = p.records.size() / kFindingFields;
  p.problems = ProblemsJson(reports);
}

// The findings of every file of the files given that `ssparse check FOLDER --format jsonl
// --max-per-file 0` checks in a folder that holds them, one record each; file_table says which
// records are whose.
void CheckGivenFiles(Parser& p, int encoding, const CheckRequest& request) {
  GivenFiles given = std::move(p.files);
  p.files = {};
  const ssp::ghost::MapTree tree(given.bytes);
  given.bytes.clear();
  ssp::CheckSession session(SessionOptionsFor(p, request, encoding), TreeIo(tree), EngineParse(p));
  const std::vector<ssp::ScriptFile> files = ssp::CollectScriptsIn(tree, "");
  std::vector<ssp::FileSetup> setups;
  setups.reserve(files.size());
  for (const ssp::ScriptFile& file : files) setups.push_back(session.SetupFor(file.path));
  const std::vector<ssp::FileReport> reports = session.CheckFiles(files, setups);
  RecordText text(p.text);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!reports[i].source) continue;
    const std::size_t first = p.records.size() / kFindingFields;
    AddReportRecords(p, text, reports[i], given.strings.contains(files[i].path));
    p.file_table.insert(p.file_table.end(), {Int(given.index.at(files[i].path)), Int(first),
                                             Int(p.records.size() / kFindingFields - first)});
  }
  p.record_count = p.records.size() / kFindingFields;
  p.problems = ProblemsJson(reports);
}

// Line `line` (from 1) of text, without its line end; empty past the last.
std::string_view LineOf(std::string_view text, long line) {
  std::size_t from = 0;
  for (long n = 1; n < line; ++n) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) return {};
    from = end + 1;
  }
  std::string_view rest = text.substr(from);
  rest = rest.substr(0, rest.find('\n'));
  if (rest.ends_with('\r')) rest.remove_suffix(1);
  return rest;
}

// The engine's message in English, with the faulty tag line's own text where it names one.
std::string EngineErrorReason(const Parser& p, std::string_view message) {
  const long line = ssp::language::FaultyTagLineOf(message);
  if (line <= 0) return Utf8Of(ssp::language::EngineMessageReason(message));
  std::string reason = "tag line " + std::to_string(line) + " (";
  ssp::AppendJsonString(reason, Utf8Of(LineOf(p.tags_cp932, line)));
  return reason + ") is faulty: " + std::string(ssp::language::kTagLineStartRule);
}

// Runs work on p, turning what the engine raises into a status the JavaScript reads.
template <typename Work>
int RunCaught(Parser& p, Work work) {
  p.records.clear();
  p.record_count = 0;
  p.text.clear();
  p.texts_are_script = false;
  p.error.clear();
  p.error_text.clear();
  p.error_reason.clear();
  p.columns.clear();
  p.file_table.clear();
  p.problems.clear();
  try {
    work();
    return static_cast<int>(Status::kOk);
  } catch (const BadOption& e) {
    p.error_text = e.what();
    return static_cast<int>(Status::kBadOption);
  } catch (const ESsParserError& e) {
    p.error = e.Message();
    p.error_text = Utf8Of(p.error);
    p.error_reason = EngineErrorReason(p, p.error);
    return static_cast<int>(Status::kEngineError);
  } catch (const std::bad_alloc&) {
    p.records = {};
    p.record_count = 0;
    p.text = {};
    p.files = {};
    return static_cast<int>(Status::kOutOfMemory);
  } catch (const std::exception& e) {
    p.error_text = e.what();
    return static_cast<int>(Status::kInternal);
  }
}

// RunCaught, after which the files added are gone: a check takes them, also one that fails
// (an unknown rule's name, say), so that they are not read by the next check of p.
template <typename Work>
int Run(Parser& p, Work work) {
  const int status = RunCaught(p, work);
  p.files = {};
  return status;
}

std::string& HelperText() {
  static std::string text;
  return text;
}

}  // namespace

extern "C" {

// A parser with tag and meta pattern lines (UTF-8) and flags: 1 LeaveEscape, 2
// EscapeInvalidMeta, 4 code page 932. Null when memory runs out.
EMSCRIPTEN_KEEPALIVE Parser* ssp_parser_new(const char* tags, int tags_length, const char* metas,
                                            int metas_length, int flags) {
  try {
    auto* p = new Parser({(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0});
    p->engine.SetLeaveEscape(p->settings.leave_escape);
    p->engine.SetEscapeInvalidMeta(p->settings.escape_invalid_meta);
    p->tags_cp932 = Cp932Of({tags, static_cast<std::size_t>(tags_length)});
    p->metas_cp932 = Cp932Of({metas, static_cast<std::size_t>(metas_length)});
    p->engine.TagPattern().SetText(p->tags_cp932);
    p->engine.MetaPattern().SetText(p->metas_cp932);
    return p;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE void ssp_parser_delete(Parser* p) { delete p; }

// Room for length bytes of the next call's script, kept by p from call to call so that a call
// needs no block of its own; null when memory runs out. What it held before is gone.
EMSCRIPTEN_KEEPALIVE char* ssp_input(Parser* p, int length) {
  // One byte more, so that an empty script still has room of its own.
  const std::size_t wanted = static_cast<std::size_t>(length) + 1;
  if (p->input_capacity < wanted) {
    p->input.reset();
    p->input_capacity = 0;
    p->input.reset(new (std::nothrow) char[wanted]);
    if (!p->input) return nullptr;
    p->input_capacity = wanted;
  }
  return p->input.get();
}

// Parses bytes in encoding (0 auto, 1 code page 932, 2 UTF-8); offsets in UTF-16 units when
// utf16 is set (bytes that JavaScript encoded from a string), else in bytes; then every
// element's text is laid out as UTF-8 in ssp_text, unless ssp_texts_are_script says that each
// is the string's own. Returns a Status.
EMSCRIPTEN_KEEPALIVE int ssp_parse(Parser* p, const char* bytes, int length, int encoding,
                                   int utf16) {
  return Run(*p, [&] {
    std::vector<ssp::EncodingProblem> problems;
    const ssp::SourceText source = ssp::DecodeSource(
        std::string(bytes, static_cast<std::size_t>(length)), ChoiceOf(encoding), problems);
    ParseSource(*p, source, utf16 != 0, utf16 != 0);
  });
}

// Of the last ssp_parse: 1 when the text of every element is the string that JavaScript gave,
// sliced at the element's offset and length (ssp_text is empty then), else 0.
EMSCRIPTEN_KEEPALIVE int ssp_texts_are_script(const Parser* p) { return p->texts_are_script; }

// Adds a file to those of the next check of p: its path (UTF-8, with either slash), its bytes,
// and whether they came from a string. Returns 0, or 2 when memory runs out.
EMSCRIPTEN_KEEPALIVE int ssp_add_file(Parser* p, const char* path, int path_length,
                                      const char* bytes, int length, int from_string) {
  try {
    const std::size_t index = p->files.index.size();
    std::string normal = ssp::ghost::Normalized({path, static_cast<std::size_t>(path_length)});
    p->files.bytes.insert_or_assign(normal, std::string(bytes, static_cast<std::size_t>(length)));
    if (from_string != 0)
      p->files.strings.insert(normal);
    else
      p->files.strings.erase(normal);
    p->files.index.insert_or_assign(std::move(normal), index);
    return static_cast<int>(Status::kOk);
  } catch (const std::bad_alloc&) {
    p->files = {};
    return static_cast<int>(Status::kOutOfMemory);
  }
}

// Checks bytes as `ssparse check --format jsonl` does, as the file at the request's path among
// the files added (which it takes); offsets in UTF-16 units when utf16 is set. request: see
// ParseRequest. Returns a Status.
EMSCRIPTEN_KEEPALIVE int ssp_check(Parser* p, const char* bytes, int length, int encoding,
                                   int utf16, const char* request, int request_length) {
  return Run(*p, [&] {
    CheckScript(*p, std::string(bytes, static_cast<std::size_t>(length)), encoding, utf16 != 0,
                ParseRequest({request, static_cast<std::size_t>(request_length)}));
  });
}

// Checks the files added (which it takes) as `ssparse check` checks a folder that holds them;
// the request's path is not used. Returns a Status.
EMSCRIPTEN_KEEPALIVE int ssp_check_files(Parser* p, int encoding, const char* request,
                                         int request_length) {
  return Run(*p, [&] {
    CheckGivenFiles(*p, encoding,
                    ParseRequest({request, static_cast<std::size_t>(request_length)}));
  });
}

// Of the last ssp_check_files: the number of files checked, and per file its index among the
// files added, its first record and its number of records.
EMSCRIPTEN_KEEPALIVE int ssp_file_count(const Parser* p) { return Int(p->file_table.size() / 3); }
EMSCRIPTEN_KEEPALIVE const std::int32_t* ssp_file_table(const Parser* p) {
  return p->file_table.data();
}
// Of the last check: what kept it from being whole, as a JSON array of sentences.
EMSCRIPTEN_KEEPALIVE const char* ssp_problems(const Parser* p) { return p->problems.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_problems_length(const Parser* p) { return Int(p->problems.size()); }

EMSCRIPTEN_KEEPALIVE const std::int32_t* ssp_records(const Parser* p) { return p->records.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_record_count(const Parser* p) { return Int(p->record_count); }
EMSCRIPTEN_KEEPALIVE const char* ssp_text(const Parser* p) { return p->text.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_text_length(const Parser* p) { return Int(p->text.size()); }
EMSCRIPTEN_KEEPALIVE const char* ssp_error(const Parser* p) { return p->error.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_error_length(const Parser* p) { return Int(p->error.size()); }
EMSCRIPTEN_KEEPALIVE const char* ssp_error_text(const Parser* p) { return p->error_text.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_error_text_length(const Parser* p) {
  return Int(p->error_text.size());
}
// Of the last call that the engine failed: what its message says, in English (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* ssp_error_reason(const Parser* p) {
  return p->error_reason.data();
}
EMSCRIPTEN_KEEPALIVE int ssp_error_reason_length(const Parser* p) {
  return Int(p->error_reason.size());
}

// Of the last ssp_parse: its elements as six columns of ssp_record_count integers each, one
// after another: the kinds, offsets, lengths, lines, columns, and where each element's text
// ends in the text (it begins where the one before ends; where the texts are the script's, at
// the element's offset), so that JavaScript takes each column as a typed array with no loop
// over the elements.
EMSCRIPTEN_KEEPALIVE const std::int32_t* ssp_columns(const Parser* p) { return p->columns.data(); }

// Frees the results of p's last call where they hold more than a small script's, so that a
// parser kept for later calls (the package's default parsers) does not keep a large one's.
EMSCRIPTEN_KEEPALIVE void ssp_release_results(Parser* p) {
  constexpr std::size_t kKeptBytes = 64 * 1024;
  if (p->records.capacity() * sizeof(std::int32_t) > kKeptBytes) p->records = {};
  if (p->columns.capacity() * sizeof(std::int32_t) > kKeptBytes) p->columns = {};
  if (p->text.capacity() > kKeptBytes) p->text = {};
  if (p->input_capacity > kKeptBytes) {
    p->input.reset();
    p->input_capacity = 0;
  }
}

// The helpers below leave their UTF-8 result in one buffer, read by ssp_helper_text.
EMSCRIPTEN_KEEPALIVE int ssp_get_param(const char* text, int length, int n, int cp932) {
  UseCodePageForHelpers(cp932 != 0);
  HelperText() = Utf8Of(TSsParser::GetParam(Cp932Of({text, static_cast<std::size_t>(length)}), n));
  return Int(HelperText().size());
}

EMSCRIPTEN_KEEPALIVE int ssp_escape_param(const char* text, int length, int cp932) {
  UseCodePageForHelpers(cp932 != 0);
  HelperText() = Utf8Of(TSsParser::EscapeParam(Cp932Of({text, static_cast<std::size_t>(length)})));
  return Int(HelperText().size());
}

// Bytes of subject (UTF-8) that the pattern matches at its start, in UTF-16 units of subject.
EMSCRIPTEN_KEEPALIVE int ssp_match(const char* subject, int subject_length, const char* pattern,
                                   int pattern_length, int cp932) {
  UseCodePageForHelpers(cp932 != 0);
  const std::string text = Cp932Of({subject, static_cast<std::size_t>(subject_length)});
  const std::int32_t n =
      TSsParser::Match(text, Cp932Of({pattern, static_cast<std::size_t>(pattern_length)}));
  return Int(Utf16Length(Utf8Of(std::string_view(text).substr(0, static_cast<std::size_t>(n)))));
}

// A file's bytes read as `ssparse` reads them under encoding (0 auto, 1 code page 932, 2 UTF-8):
// its text as UTF-8, without the byte order mark, in the helper text. Returns 1 for a UTF-8 file
// with a byte order mark, 2 for one without, 0 for code page 932.
EMSCRIPTEN_KEEPALIVE int ssp_decode(const char* bytes, int length, int encoding) {
  std::vector<ssp::EncodingProblem> problems;
  const ssp::SourceText source = ssp::DecodeSource(
      std::string(bytes, static_cast<std::size_t>(length)), ChoiceOf(encoding), problems);
  HelperText() = source.Utf8At(source.text_begin, source.file.size() - source.text_begin);
  if (source.encoding == ssp::Encoding::kCp932) return 0;
  return source.text_begin > 0 ? 1 : 2;
}

// UTF-8 text as code page 932 in the helper text; a character without a form there becomes the
// placeholder. Returns its length.
EMSCRIPTEN_KEEPALIVE int ssp_encode_cp932(const char* text, int length) {
  HelperText() = Cp932Of({text, static_cast<std::size_t>(length)});
  return Int(HelperText().size());
}

// The index in the catalog of the first form that takes the tag or meta word at the start of
// text (UTF-8), as the checker reads it; -1 when none does.
EMSCRIPTEN_KEEPALIVE int ssp_form_of(const char* text, int length) {
  const ssp::catalog::Form* form =
      ssp::catalog::FormOf({text, static_cast<std::size_t>(length)}, ssp::catalog::Encoding::kUtf8);
  return form == nullptr ? -1
                         : Int(static_cast<std::size_t>(form - ssp::catalog::AllForms().data()));
}

// The built-in tag (which 0) or meta (1) pattern lines, as UTF-8.
EMSCRIPTEN_KEEPALIVE int ssp_builtin(int which) {
  HelperText() = Utf8Of(which == 0 ? ssp::kBuiltinTags : ssp::kBuiltinMetas);
  return Int(HelperText().size());
}

// The tag catalog as a JSON array of {tag, syntax, summary, family}.
EMSCRIPTEN_KEEPALIVE int ssp_catalog() {
  std::string& out = HelperText();
  out = "[";
  for (const ssp::catalog::Form& form : ssp::catalog::AllForms()) {
    if (out.size() > 1) out += ',';
    out += "{\"tag\":";
    ssp::AppendJsonString(out, form.tag);
    out += ",\"syntax\":";
    ssp::AppendJsonString(out, form.syntax);
    out += ",\"summary\":";
    ssp::AppendJsonString(out, form.summary);
    out += ",\"family\":";
    ssp::AppendJsonString(out, ssp::catalog::FamilyTitle(form.family));
    out += '}';
  }
  out += ']';
  return Int(out.size());
}

EMSCRIPTEN_KEEPALIVE const char* ssp_helper_text() { return HelperText().data(); }
EMSCRIPTEN_KEEPALIVE int ssp_helper_length() { return Int(HelperText().size()); }

// Bytes of the module's heap in use, for telling a leak from memory that is kept.
EMSCRIPTEN_KEEPALIVE int ssp_heap_in_use() { return mallinfo().uordblks; }

}  // extern "C"
