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

#include "encodings.h"
#include "text_position.h"

namespace ssp {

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
using ssp::language::Encoding;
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

inline constexpr const char* kCp932 = "CP932";
inline constexpr const char* kUtf8 = "UTF-8";

}  // namespace ssp
