// The Sakura Script parser engine: the parser object with its settings, pattern lists and element
// list; the pattern matcher; the tokenizer; and the bracketed-parameter helpers.
//
// Texts are byte strings in a code page with double-byte characters, whose Lead-byte set a parser
// is given by its owner. Every scan steps over double-byte characters (a byte of the Lead-byte
// set and the byte after it) whole, so that a second byte with the value of a backslash or a
// bracket is never taken for one. The static helpers use the process's ANSI code page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes.h"

namespace ssp::engine_detail {
struct ParserState;  // the input, the elements and texts of the last parse, the pattern indexes
}

// The kind of a parsed element.
enum TSsMarkUpType : std::uint8_t {
  mtTag = 0,       // a backslash sequence accepted by a tag pattern or by the hook
  mtMetaChar = 1,  // a percent sign and the word after it, accepted by a meta pattern or the hook
  mtError = 2,     // a backslash sequence accepted by an error pattern, the hook, or nothing
  mtString = 3,    // plain text between the other elements
};

// One parsed element; made by the tokenizer and never changed afterwards.
class TSsMarkUp {
 public:
  TSsMarkUp(std::int32_t pos, TSsMarkUpType mark_type, std::string str, std::string extra)
      : Pos(pos), Extra(std::move(extra)), Str(std::move(str)), MarkType(mark_type) {}

  std::int32_t Pos;        // byte offset of the element's first input byte
  std::string Extra;       // what the parse hook left for this element; empty without a hook
  std::string Str;         // the element's text
  TSsMarkUpType MarkType;  // the element's kind
};

// The error the parser raises, with a message in code page 932. Beyond it only what the parse
// hook throws, and std::bad_alloc, pass out of a parser's functions.
class ESsParserError : public ssp::classlib::Exception {
 public:
  using ssp::classlib::Exception::Exception;
};

// The parse hook, asked at every tag step (at a backslash) and meta step (at a percent sign)
// before any pattern. Script is the input from that byte up to the next zero byte. Len arrives
// as 0; a result above 0 claims that many bytes as one element of kind MarkType (at a backslash
// mtTag or mtError, at a percent sign mtMetaChar). MarkType arrives as the previous call of the
// same parse left it. Extra arrives empty and is kept in the element formed at this position.
using TSsParseEvent =
    std::function<void(ssp::classlib::TObject* Sender, std::string_view Script, std::int32_t& Len,
                       TSsMarkUpType& MarkType, std::string& Extra)>;

// A Lead-byte set: true for the byte values that begin a double-byte character.
using TSsLeadBytes = std::array<bool, 256>;

// The parser object: settings, pattern lists, the last input and the elements it was split into.
class TSsParser : public ssp::classlib::TComponent {
 public:
  // The longest input whose positions fit the elements' 32-bit Pos.
  static constexpr std::size_t kMaxInputLength = 0x7FFFFFFF;
  // Room for zero bytes that a parse needs after the script: a script whose capacity leaves
  // this much after it is parsed where it lies, another in a copy.
  static constexpr std::size_t kRoomAfterInput = 80;

  // A parser with empty pattern lists, LeaveEscape true, EscapeInvalidMeta false, no hook, and
  // the Lead-byte set lead_bytes.
  TSsParser(ssp::classlib::TComponent* owner, const TSsLeadBytes& lead_bytes);
  // The same with the process's ANSI code page's Lead-byte set as it is now.
  explicit TSsParser(ssp::classlib::TComponent* owner = nullptr);
  ~TSsParser() override;

  // The Lead-byte set that parses step with. A set given while a parse runs (from its hook)
  // holds from the next parse on; the parse under way keeps the set it began with.
  const TSsLeadBytes& LeadBytes() const { return lead_bytes_; }
  void SetLeadBytes(const TSsLeadBytes& lead_bytes);

  // Tag patterns, one per line; a line begins with a backslash (a tag) or "!" (an error tag).
  // The list itself is returned, so callers may change it in place.
  ssp::classlib::TLineList& TagPattern() { return tag_pattern_; }
  const ssp::classlib::TLineList& TagPattern() const { return tag_pattern_; }
  // Copies the lines of patterns into the tag list.
  void SetTagPattern(const ssp::classlib::TLineList& patterns) { tag_pattern_.Assign(patterns); }

  // Meta patterns, one per line, matched against the bytes after a percent sign.
  ssp::classlib::TLineList& MetaPattern() { return meta_pattern_; }
  const ssp::classlib::TLineList& MetaPattern() const { return meta_pattern_; }
  // Copies the lines of patterns into the meta list.
  void SetMetaPattern(const ssp::classlib::TLineList& patterns) { meta_pattern_.Assign(patterns); }

  // Keep escape backslashes of "\\" and "\%" in text runs (default true).
  bool LeaveEscape() const { return leave_escape_; }
  void SetLeaveEscape(bool value) { leave_escape_ = value; }

  // Write a percent sign that begins no meta character as "\%" (default false).
  bool EscapeInvalidMeta() const { return escape_invalid_meta_; }
  void SetEscapeInvalidMeta(bool value) { escape_invalid_meta_ = value; }

  // The parse hook; an empty function means no hook.
  const TSsParseEvent& OnParse() const { return on_parse_; }
  void SetOnParse(TSsParseEvent hook) { on_parse_ = std::move(hook); }

  // The script last given to the parser.
  const std::string& InputString() const;
  // Stores the script and parses it at once; it stays stored when the parse raises.
  void SetInputString(std::string script);

  // Number of elements of the last parse.
  std::int32_t Count() const;
  // Kind of element index; raises ESsParserError when index is not in [0, Count).
  TSsMarkUpType MarkUpType(std::int32_t index) const;
  // A copy of the text of element index; the empty string when index is not in [0, Count).
  std::string Str(std::int32_t index) const { return std::string(StrView(index)); }
  // The text of element index without a copy, valid until the next parse; empty when index is
  // not in [0, Count).
  std::string_view StrView(std::int32_t index) const;
  // The whole record of element index, as a copy; raises ESsParserError when index is not in
  // [0, Count).
  TSsMarkUp MarkUp(std::int32_t index) const;
  // Frees every element.
  void ClearMarkUps();

  // Splits InputString into elements under the current patterns, switches and hook. Raises
  // ESsParserError for a wrong kind from the hook, a tag line that begins with neither a
  // backslash nor "!" once a tag step reaches it, or an input longer than kMaxInputLength.
  void Parse();

  // Number of bytes of the NUL-terminated text that the whole NUL-terminated pattern matches at
  // its start; 0 when it does not match or the pattern is empty. Never reads past the text's NUL.
  static std::int32_t MatchAt(const char* text, const char* pattern);
  // MatchAt of subject and pattern; 0 when either is empty.
  static std::int32_t Match(const std::string& subject, const std::string& pattern);

  // Content of the n-th bracketed parameter (from 1) with escapes undone; empty when n <= 0,
  // when there are fewer parameters, or when the n-th one is not closed.
  static std::string GetParam(std::string_view text, std::int32_t n);
  // The text with every backslash doubled and every "]" preceded by a backslash.
  static std::string EscapeParam(std::string_view text);
  // The first character of text: one byte, or two when it begins with a lead byte.
  static std::string FirstChar(std::string_view text);
  // FirstChar of text, which is also removed from the front of text.
  static std::string TakeFirstChar(std::string& text);

 private:
  class Scan;
  struct Superseded {};  // a hook wrote InputString or cleared the elements: this parse ends

  [[noreturn]] static void ThrowIndexOutOfRange();

  ssp::classlib::TLineList tag_pattern_;
  ssp::classlib::TLineList meta_pattern_;
  bool leave_escape_ = true;
  bool escape_invalid_meta_ = false;
  TSsLeadBytes lead_bytes_;
  TSsParseEvent on_parse_;
  std::unique_ptr<ssp::engine_detail::ParserState> state_;
};
