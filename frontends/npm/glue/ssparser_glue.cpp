// The C functions that the package's JavaScript calls: the engine (TSsParser) and the checker of
// ssparse, driven as the command line drives them, with results laid out in flat buffers that
// the JavaScript reads without a call per element. Texts arrive and leave as UTF-8.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_file.h"
#include "code_pages.h"
#include "finding_formats.h"
#include "json_escape.h"
#include "lead_bytes.h"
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

enum class Status : int { kOk = 0, kEngineError = 1, kOutOfMemory = 2, kInternal = 3 };

struct Settings {
  bool leave_escape, escape_invalid_meta, double_byte;
};

// The code page whose Lead-byte set a parse steps with: 932, or one without double-byte
// characters.
unsigned CodePageOf(bool double_byte) { return double_byte ? 932 : 1252; }

// The fields of a record of ssp_parse: an element's kind (ElementKind), offset, length, line,
// column, and where its text begins and ends in the text (UTF-16 units).
constexpr std::size_t kElementFields = 7;
// The fields of a record of ssp_check: a finding's severity (Severity), offset, length, line,
// column, end line, end column; its fix: -1 for none, 0 offered, 1 safe, and the fix's offset
// and length; then where its texts lie in the text, one after another (UTF-16 units): where
// the rule begins, and where the rule, the message, the script's text and the fix's
// replacement end.
constexpr std::size_t kFindingFields = 15;

// One parser of the package: its pattern lists and switches, and the results of its last call.
struct Parser {
  explicit Parser(const Settings& s)
      : engine(nullptr, ssp::language::LeadBytesOfCodePage(CodePageOf(s.double_byte))),
        settings(s) {}

  TSsParser engine;
  Settings settings;
  // The records of the last call, record_fields to a record.
  std::vector<std::int32_t> records;
  std::size_t record_fields = kElementFields;
  std::string text;        // UTF-8: the texts that the records point into
  std::string error;       // the engine's message as it raised it, in code page 932
  std::string error_text;  // the same as UTF-8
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

// Parses source and lays out each element, placed in the file as `ssparse parse` places it.
void ParseSource(Parser& p, const ssp::SourceText& source, bool utf16) {
  p.engine.SetInputString(WithRoomAfter(source.Cp932()));
  ssp::ElementPlacer placer(source, SwitchesOf(p.settings));
  // One decoder for every element: one per element made the module's share of a parse of 1 MiB
  // of the ghost corpus (bench/npm) take 42 ms instead of 33.
  ssp::Cp932Decoder to_utf8(ssp::kUtf8, ssp::Cp932Decoder::Invalid::kReplacementChar, false);
  Utf16Units units(source.file);
  const bool utf8_file = source.encoding == ssp::Encoding::kUtf8;
  const std::int32_t count = p.engine.Count();
  p.record_fields = kElementFields;
  p.records.reserve(static_cast<std::size_t>(count) * kElementFields);
  p.text.reserve(source.file.size() + source.file.size() / 2);
  std::size_t text_units = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string_view bytes = p.engine.StrView(i);
    const TSsMarkUpType type = p.engine.MarkUpType(i);
    const ssp::ElementPlace place = placer.Next(bytes, type == mtString);
    const std::optional<std::string>& own = placer.FileText();
    const std::size_t text_begin = p.text.size();
    if (utf8_file && own)
      p.text += *own;
    else
      to_utf8.AppendTo(p.text, bytes);
    std::size_t offset = place.offset, length = place.length;
    if (utf16) ToUtf16(units, offset, length);
    const std::size_t begin = text_units;
    text_units += Utf16Length(std::string_view(p.text).substr(text_begin));
    p.records.insert(
        p.records.end(),
        {static_cast<std::int32_t>(ssp::language::KindOfMarkType(type)), Int(offset), Int(length),
         Int(place.at.line), Int(place.at.column), Int(begin), Int(text_units)});
  }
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

// The record of f, as `ssparse check --format jsonl` gives it, with the fix that --fix applies
// (safe) or offers; its texts, as UTF-8, go to text.
void AddFindingRecord(Parser& p, RecordText& text, const ssp::Finding& f, bool cp932_file) {
  const std::int32_t fix = !f.edit ? -1 : f.edit->safe ? 1 : 0;
  const std::int32_t texts_begin = text.Units();
  const std::int32_t rule_end = text.Append(ssp::RuleName(f.rule));
  const std::int32_t message_end = text.Append(f.message);
  const std::int32_t text_end = text.Append(f.text);
  const std::int32_t replacement_end =
      !f.edit ? text_end
              : text.Append(cp932_file ? Utf8Of(f.edit->replacement) : f.edit->replacement);
  p.records.insert(p.records.end(),
                   {static_cast<std::int32_t>(f.severity), Int(f.offset), Int(f.length),
                    Int(f.at.line), Int(f.at.column), Int(f.end.line), Int(f.end.column), fix,
                    f.edit ? Int(f.edit->offset) : 0, f.edit ? Int(f.edit->length) : 0, texts_begin,
                    rule_end, message_end, text_end, replacement_end});
}

// The findings of `ssparse check --format jsonl` for bytes, one record each.
void CheckBytes(Parser& p, std::string bytes, int encoding, bool utf16) {
  const ssp::ElementsOf elements_of = [&p](std::string_view cp932) {
    p.engine.SetInputString(WithRoomAfter(cp932));
    std::vector<ssp::Element> elements;
    elements.reserve(static_cast<std::size_t>(p.engine.Count()));
    for (std::int32_t i = 0; i < p.engine.Count(); ++i)
      elements.push_back({std::string(p.engine.StrView(i)),
                          ssp::language::KindOfMarkType(p.engine.MarkUpType(i))});
    return elements;
  };
  const ssp::CheckSettings settings{ChoiceOf(encoding), ssp::ScriptCodePage::kSameAsFile,
                                    SwitchesOf(p.settings)};
  ssp::FileCheck check = ssp::CheckFileBytes(std::move(bytes), settings, elements_of);
  ssp::PlaceFindings(check.source, check.findings, ssp::ColumnUnit::kChar);
  const bool cp932_file = check.source.encoding != ssp::Encoding::kUtf8;
  Utf16Units units(check.source.file);
  RecordText text(p.text);
  p.record_fields = kFindingFields;
  p.records.reserve(check.findings.size() * kFindingFields);
  for (ssp::Finding& f : check.findings) {
    if (utf16) {
      ToUtf16(units, f.offset, f.length);
      if (f.edit) ToUtf16(units, f.edit->offset, f.edit->length);
    }
    AddFindingRecord(p, text, f, cp932_file);
  }
}

// Runs work on p, turning what the engine raises into a status the JavaScript reads.
template <typename Work>
int Run(Parser& p, Work work) {
  p.records.clear();
  p.text.clear();
  p.error.clear();
  p.error_text.clear();
  try {
    work();
    return static_cast<int>(Status::kOk);
  } catch (const ESsParserError& e) {
    p.error = e.Message();
    p.error_text = Utf8Of(p.error);
    return static_cast<int>(Status::kEngineError);
  } catch (const std::bad_alloc&) {
    p.records = {};
    p.text = {};
    return static_cast<int>(Status::kOutOfMemory);
  } catch (const std::exception& e) {
    p.error_text = e.what();
    return static_cast<int>(Status::kInternal);
  }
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
    p->engine.TagPattern().SetText(Cp932Of({tags, static_cast<std::size_t>(tags_length)}));
    p->engine.MetaPattern().SetText(Cp932Of({metas, static_cast<std::size_t>(metas_length)}));
    return p;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE void ssp_parser_delete(Parser* p) { delete p; }

// Parses bytes in encoding (0 auto, 1 code page 932, 2 UTF-8); offsets in UTF-16 units when
// utf16 is set (bytes that JavaScript encoded from a string), else in bytes. Returns a Status.
EMSCRIPTEN_KEEPALIVE int ssp_parse(Parser* p, const char* bytes, int length, int encoding,
                                   int utf16) {
  return Run(*p, [&] {
    std::vector<ssp::EncodingProblem> problems;
    const ssp::SourceText source = ssp::DecodeSource(
        std::string(bytes, static_cast<std::size_t>(length)), ChoiceOf(encoding), problems);
    ParseSource(*p, source, utf16 != 0);
  });
}

// Checks bytes as `ssparse check --format jsonl` does; offsets in UTF-16 units when utf16 is set.
EMSCRIPTEN_KEEPALIVE int ssp_check(Parser* p, const char* bytes, int length, int encoding,
                                   int utf16) {
  return Run(*p, [&] {
    CheckBytes(*p, std::string(bytes, static_cast<std::size_t>(length)), encoding, utf16 != 0);
  });
}

EMSCRIPTEN_KEEPALIVE const std::int32_t* ssp_records(const Parser* p) { return p->records.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_record_count(const Parser* p) {
  return Int(p->records.size() / p->record_fields);
}
EMSCRIPTEN_KEEPALIVE const char* ssp_text(const Parser* p) { return p->text.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_text_length(const Parser* p) { return Int(p->text.size()); }
EMSCRIPTEN_KEEPALIVE const char* ssp_error(const Parser* p) { return p->error.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_error_length(const Parser* p) { return Int(p->error.size()); }
EMSCRIPTEN_KEEPALIVE const char* ssp_error_text(const Parser* p) { return p->error_text.data(); }
EMSCRIPTEN_KEEPALIVE int ssp_error_text_length(const Parser* p) {
  return Int(p->error_text.size());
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
