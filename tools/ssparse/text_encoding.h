// Conversions between code page 932, UTF-8 and the terminal's encoding, through iconv.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// How bytes are read under kAuto: a UTF-8 byte order mark, or valid UTF-8 with at least one
// non-ASCII byte, means UTF-8; anything else is code page 932.
Encoding DetectEncoding(std::string_view bytes);

// The UTF-8 byte order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A character of a UTF-8 text that has no code page 932 form, or a byte that is not UTF-8.
struct UnconvertibleCharacter {
  std::size_t offset;  // in the UTF-8 text
  std::string reason;  // what it is and what to write instead
};

// utf8 as code page 932, character by character: every code point becomes one code page 932
// character. Characters that cannot be converted, or only into an ASCII byte that would change
// the script's meaning (U+00A5 into a backslash, U+203E into a tilde), are appended to bad and
// left out of the result.
std::string Utf8ToCp932(std::string_view utf8, std::vector<UnconvertibleCharacter>& bad);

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

inline bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Bytes of the character at i: a UTF-8 lead byte and its continuation bytes, a code page 932
// lead byte and the byte after it, or one byte. Inline: every walk over a file steps with it.
inline std::size_t CharacterLength(std::string_view text, std::size_t i, Characters characters) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (characters == Characters::kCp932 && IsCp932LeadByte(b) && i + 1 < text.size()) n = 2;
  if (characters == Characters::kUtf8)
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}
// A byte that ends a line: LF, or CR (alone or before LF).
inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
// Bytes of the valid UTF-8 sequence at i (shortest form, no surrogate, at most U+10FFFF); 0 when
// the bytes there are not one. code gets the code point.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& code);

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
