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

using ssp::language::Utf8SequenceLength;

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
