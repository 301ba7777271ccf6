// Conversions between code page 932, UTF-8 and the terminal's encoding, through iconv.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

  class Iconv;

 private:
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

// Lower-case hex of every byte.
std::string ToHex(std::string_view bytes);
// The bytes of a hex text (pairs of hex digits); raises std::invalid_argument otherwise.
std::string FromHex(std::string_view hex);

inline constexpr const char* kCp932 = "CP932";
inline constexpr const char* kUtf8 = "UTF-8";

}  // namespace ssparse
