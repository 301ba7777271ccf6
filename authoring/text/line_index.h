// Where byte offsets of a text stand in lines and columns, in any unit a consumer counts in:
// the line starts found once, in one pass, and each place looked up from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text_position.h"

namespace ssp {

// What a column counts. The first two are the compilers' (a checker's lines and columns, from
// 1): the text's own characters (UTF-8 code points, code page 932 characters, a double-byte one
// as one) or bytes; the CR of a CR LF is a column of its own. The last two are the language
// server protocol's, over a UTF-8 text: UTF-16 code units (a character outside the BMP is two)
// or UTF-8 bytes; what is no UTF-8 counts one a byte, and the CR of a CR LF counts nothing, so
// an offset between it and its LF stands at the end of its line.
enum class ColumnCount { kCharacters, kBytes, kUtf16Units, kUtf8Bytes };

// The lines of one text. A line ends at CR LF, LF or a lone CR. Counted in characters, a code
// page 932 text's lines are its characters' lines: a lead byte takes the byte after it, a line
// end too, as the plug-in steps over it; in every other count the line ends are bytes.
class LineIndex {
 public:
  // The lines of text (which must outlive the index) from begin on: what stands before begin
  // (a byte order mark) is line 1, column 1. characters: how the text's characters are stepped.
  LineIndex(std::string_view text, Characters characters, std::size_t begin = 0);

  // Where offset stands, line and column from 1; an offset inside a character stands at that
  // character, one past the end at the end.
  TextPosition At(std::size_t offset, ColumnCount count) const;

  // The offset of line and column (from 1): a column past the end of its line stands at the
  // line's end, a line past the last at the end of the text, and a column inside a character
  // (half of a surrogate pair) at that character's start.
  std::size_t OffsetOf(TextPosition at, ColumnCount count) const;

  // Where line (from 1) begins; the end of the text for a line past the last.
  std::size_t LineStart(std::size_t line, ColumnCount count) const;
  // The lines counted as count counts them.
  std::size_t Lines(ColumnCount count) const { return StartsFor(count).size(); }

  std::string_view text() const { return text_; }

  // Places of offsets given in increasing order (mostly): each one on the line of the last is
  // counted on from it, so that many places on one long line cost one pass over it.
  class Cursor {
   public:
    Cursor(const LineIndex& index, ColumnCount count) : index_(index), count_(count) {}
    TextPosition At(std::size_t offset);

   private:
    const LineIndex& index_;
    ColumnCount count_;
    std::size_t line_ = 0;  // 0: none yet; else the line (from 1) of the last place
    std::size_t offset_ = 0, column_ = 1;
  };

 private:
  const std::vector<std::uint32_t>& StartsFor(ColumnCount count) const;
  // The line (from 1) that holds offset.
  std::size_t LineOf(std::size_t offset, ColumnCount count) const;
  // The column reached from (from, column) on to offset on one line, from left at the last
  // character start at or before offset.
  std::size_t ColumnFrom(std::size_t& from, std::size_t column, std::size_t offset,
                         ColumnCount count) const;

  std::string_view text_;
  Characters characters_;
  std::size_t begin_;
  // Where each line begins, split at line-end bytes; and split as the text's characters split
  // it, kept only for a code page 932 text where a lead byte takes a line end.
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> character_starts_;
};

}  // namespace ssp
