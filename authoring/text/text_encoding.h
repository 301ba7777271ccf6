// Conversions between code page 932, UTF-8 and the terminal's encoding: code page 932 and
// UTF-8 by generated tables, the terminal's encoding through the system's converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "lines.h"

namespace ssparse {

// A text that has no form in the target encoding; the message names where.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The encoding of the user's locale (LC_ALL, LC_CTYPE, LANG), as iconv names it.
std::string TerminalEncoding();

// bytes converted exactly; raises EncodingError naming the line and column of the first
// character that cannot be converted (or is not valid in the source encoding).
std::string ConvertStrict(std::string_view bytes, const std::string& from, const std::string& to);

// The encodings that scripts and pattern files are read in.
enum class Encoding { kCp932, kUtf8 };
// What the user asked for: one of them, or kAuto to tell from the bytes.
enum class EncodingChoice { kAuto, kCp932, kUtf8 };

// The choice that name means, ignoring case: "auto"; "utf-8", "utf8"; "cp932", "ms932",
// "windows-31j", "sjis", "shift_jis", "shift-jis". None for any other name.
std::optional<EncodingChoice> EncodingChoiceNamed(std::string_view name);

// How bytes are read under kAuto, on the evidence: a UTF-8 byte order mark means UTF-8; so do
// bytes of which at least two in three non-ASCII ones form valid UTF-8 sequences (a file that
// is UTF-8 but for a few bytes); anything else is code page 932.
Encoding DetectEncoding(std::string_view bytes);

// The UTF-8 byte order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A place where the bytes are no character of the file's encoding, or a character that code
// page 932 cannot hold.
struct EncodingProblem {
  enum class Kind : std::uint8_t {
    kInvalid,      // not a character of the file's encoding
    kNoCp932Form,  // a Unicode character that code page 932 has no form for
  };
  std::size_t offset;  // in the text examined
  std::size_t length;  // bytes
  Kind kind;
  std::string reason;  // what it is and what to write instead
};

// The code page 932 character that stands in for a character without a form there, or for a
// byte that is no character: 〓 (U+3013 GETA MARK), which no scan takes for anything but text.
inline constexpr std::string_view kCp932Placeholder = "\x81\xAC";

// utf8 as code page 932, character by character: every code point becomes one code page 932
// character, and so does every byte that is not valid UTF-8. Characters that cannot be
// converted, or only into an ASCII byte that would change the script's meaning (U+00A5 into a
// backslash, U+203E into a tilde), and invalid bytes are appended to problems and become
// kCp932Placeholder.
std::string Utf8ToCp932(std::string_view utf8, std::vector<EncodingProblem>& problems);

// Every place in cp932[begin, end) that is no code page 932 character: an unassigned pair, a
// byte that begins none (0x80, 0xA0, 0xFD to 0xFF), a lead byte cut off by the end, and a lead
// byte that swallows the byte after it (a backslash, a bracket, a line end), named so.
std::vector<EncodingProblem> Cp932Problems(std::string_view cp932, std::size_t begin);

// Converts code page 932 texts into another encoding without failing: a byte that does not
// convert becomes U+FFFD (for UTF-8 output) or "\xHH"; control bytes become "\xHH" as well when
// escape_controls is set, so that a text stays on one line.
class Cp932Decoder {
 public:
  enum class Invalid { kReplacementChar, kHexEscape };
  Cp932Decoder(const std::string& to, Invalid invalid, bool escape_controls);
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  std::string operator()(std::string_view cp932);
  // The same, appended to out.
  void AppendTo(std::string& out, std::string_view cp932);

  class Iconv;

 private:
  // Decoding into UTF-8, by a table of every character instead of a converter call per text.
  void AppendFromTable(std::string& out, std::string_view cp932) const;

  std::unique_ptr<Iconv> cd_;
  Invalid invalid_;
  bool escape_controls_;
};

// The code point of one code page 932 character (one byte, or a lead byte and its second); 0
// when the bytes are no character.
char32_t Cp932CodePoint(std::string_view character);

// Appends bytes (of the encoding from) to out as UTF-8 for a person to read: every character
// decoded, and every byte that is no character written "<HH>" (in reverse video when reverse
// is set), so that it cannot be taken for text or a tag. Both bytes of a code page 932 pair that
// is no character are marked, as the plug-in steps over them as one.
void AppendMarked(std::string& out, std::string_view bytes, Encoding from, bool reverse);

// Where a byte offset stands in a text, from 1. A line ends at CR LF, LF or a lone CR; a column
// counts characters: UTF-8 code points, code page 932 characters (a double-byte one as one), or
// bytes.
struct TextPosition {
  std::size_t line;
  std::size_t column;
};
enum class Characters { kUtf8, kCp932, kBytes };
TextPosition PositionOf(std::string_view text, std::size_t offset, Characters characters);

// Positions of ever later offsets in one text, each found from the one before, so that placing
// every element of a script costs one pass over it.
class LineCounter {
 public:
  LineCounter(std::string_view text, Characters characters, std::size_t start = 0)
      : text_(text), characters_(characters), offset_(start) {}

  // The position of offset, which is not before the offset of the last call. An offset inside
  // a character is given that character's position.
  TextPosition At(std::size_t offset);

 private:
  std::string_view text_;
  Characters characters_;
  std::size_t offset_;
  TextPosition at_{1, 1};
};

using ssp::language::Cp932CharLength;
using ssp::language::IsCp932LeadByte;

// Bytes of the valid UTF-8 sequence at i (shortest form, no surrogate, at most U+10FFFF); 0 when
// the bytes there are not one. code gets the code point.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& code) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  std::size_t n = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    code = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    code = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    code = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Whether text is valid UTF-8 from end to end.
inline bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t n = Utf8SequenceLength(text, i, code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Bytes of the character at i: a valid UTF-8 sequence (a byte that begins none is one
// character of its own), a code page 932 lead byte and the byte after it, or one byte. Inline:
// every walk over a file steps with it.
inline std::size_t CharacterLength(std::string_view text, std::size_t i, Characters characters) {
  if (characters == Characters::kCp932) return Cp932CharLength(text, i);
  const auto b = static_cast<unsigned char>(text[i]);
  if (characters == Characters::kUtf8 && b >= 0x80) {
    char32_t code = 0;
    const std::size_t n = Utf8SequenceLength(text, i, code);
    return n != 0 ? n : 1;
  }
  return 1;
}
using ssp::language::IsLineEnd;

// Lower-case hex of every byte.
std::string ToHex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);
// The same written at to (2 bytes for each byte); returns where it ended.
char* PutHex(char* to, std::string_view bytes);
// Appends byte as "\xHH".
void AppendHexEscape(std::string& out, unsigned char byte);
// Appends text (UTF-8) as a JSON string: quotes, backslashes and control characters escaped,
// every other byte as it is.
void AppendJsonString(std::string& out, std::string_view text);
// The characters of that string, without its quotes, written at to (at most kJsonBytesPerByte
// for each byte of text); returns where they ended.
inline constexpr std::size_t kJsonBytesPerByte = 6;
char* PutJsonChars(char* to, std::string_view text);
// utf8 with every control character as "\xHH" (at most kHexEscapeLength for each byte), so that
// it stays on one line; returns where it ended.
inline constexpr std::size_t kHexEscapeLength = 4;
char* PutControlsEscaped(char* to, std::string_view utf8);

// The bytes of a hex text (pairs of hex digits); raises std::invalid_argument otherwise.
std::string FromHex(std::string_view hex);

inline constexpr const char* kCp932 = "CP932";
inline constexpr const char* kUtf8 = "UTF-8";

}  // namespace ssparse
