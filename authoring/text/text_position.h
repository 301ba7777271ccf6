// Where a byte offset stands in a text (line and column, from 1), and the steps over characters
// that finding it takes: UTF-8 sequences, code page 932 pairs, line ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "code_pages.h"
#include "lines.h"

namespace ssp {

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

}  // namespace ssp
