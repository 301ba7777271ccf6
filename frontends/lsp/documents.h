// Documents as the client edits them: their text (UTF-8), kept in step with full and
// incremental changes, and the mapping between byte offsets in it and the protocol's positions
// (a line, and a character counted in UTF-16 code units or in UTF-8 bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "line_index.h"

namespace ssp::lsp {

// The unit in which positions count characters, as agreed at initialization.
enum class PositionEncoding { kUtf16, kUtf8 };

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start, end;
  bool operator==(const Range&) const = default;
};

// Positions of ever later byte offsets in one text, each found from the one before, so that
// placing every finding of a document costs one pass over it: the text's line index (built once,
// as every consumer of findings places them) asked in the protocol's unit. A line ends at CR LF,
// LF or a lone CR; an offset between a CR and its LF stands at the end of the line. The text is
// UTF-8 (what is no UTF-8 counts a unit a byte); a character outside the BMP is two UTF-16 units.
class PositionWalker {
 public:
  PositionWalker(std::string_view text, PositionEncoding encoding);
  // The cursor reads the walker's own index.
  PositionWalker(const PositionWalker&) = delete;
  PositionWalker& operator=(const PositionWalker&) = delete;

  // The position of offset, which is not before the offset of the last call. An offset inside a
  // character is given that character's position.
  Position At(std::size_t offset);

 private:
  LineIndex index_;
  LineIndex::Cursor cursor_;
};

// The protocol's unit as the line index counts it.
inline ColumnCount CountOf(PositionEncoding encoding) {
  return encoding == PositionEncoding::kUtf8 ? ColumnCount::kUtf8Bytes : ColumnCount::kUtf16Units;
}

// The byte offset of position in text: a character past the end of its line stands at the line
// end, a line past the last at the end of the text, and a position inside a character (half of
// a surrogate pair) at that character's start.
std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding);

// The byte offset in text where line begins (the end of the text for a line past the last).
std::size_t LineOffset(std::string_view text, std::size_t line);

// Units of the character at text[i] (1 or 2 in UTF-16; its bytes in UTF-8), and its bytes.
std::size_t CharacterUnits(std::string_view text, std::size_t i, PositionEncoding encoding,
                           std::size_t& bytes);

// text[range) replaced by replacement (the whole text when there is no range); positions are
// read as OffsetOf reads them, so a range past the end stops at the end.
void ApplyChange(std::string& text, const std::optional<Range>& range, std::string_view replacement,
                 PositionEncoding encoding);

}  // namespace ssp::lsp
