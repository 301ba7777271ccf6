// The line index: lines and columns of byte offsets in every count, and offsets of positions.
#include "line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using ssp::Characters;
using ssp::ColumnCount;
using ssp::LineIndex;

// Texts whose lines are hard to count: every kind of line end, a code page 932 lead byte before
// a line end (it takes the line end as its second byte), lead bytes in runs, a byte order mark,
// UTF-8 of every length and bytes that are no UTF-8.
struct Text {
  const char* name;
  std::string bytes;
  Characters characters;
  std::size_t begin;
};
const Text kTexts[] = {
    {"empty", "", Characters::kUtf8, 0},
    {"LF, CR LF and lone CR", "ab\ncd\r\nef\rgh\r", Characters::kUtf8, 0},
    {"line ends only", "\n\r\n\r\r\n\n", Characters::kBytes, 0},
    {"lead byte before LF", "a\x81\nb\\y\r\nc", Characters::kCp932, 0},
    {"lead byte before a lone CR", "\x81\rx\r\n\x82\xa0\r", Characters::kCp932, 0},
    {"a run of lead bytes before line ends", "\x81\x81\n\x81\x81\x81\n\x81\r\n", Characters::kCp932,
     0},
    {"lead byte at the end", "ab\n\x81", Characters::kCp932, 0},
    {"byte order mark", "\xef\xbb\xbf\xe3\x81\x82\n\xf0\x9f\x98\x80x\r\ny", Characters::kUtf8, 3},
    {"no UTF-8", "\xff\xe3\x81\n\x80\xc0\xaf\r\n", Characters::kUtf8, 0},
};

// Every offset of every text, in each compiler count, stands where the line counter that walks
// the text character by character puts it: the index is the counter's answer without the walk.
TEST(LineIndexTest, PlacesEveryOffsetAsTheWalkOverTheTextDoes) {
  for (const Text& t : kTexts) {
    SCOPED_TRACE(t.name);
    const LineIndex index(t.bytes, t.characters, t.begin);
    for (const ColumnCount count : {ColumnCount::kCharacters, ColumnCount::kBytes}) {
      const Characters walked = count == ColumnCount::kBytes ? Characters::kBytes : t.characters;
      ssp::LineCounter counter(t.bytes, walked, t.begin);
      LineIndex::Cursor cursor(index, count);
      for (std::size_t offset = t.begin; offset <= t.bytes.size() + 1; ++offset) {
        SCOPED_TRACE(offset);
        const ssp::TextPosition expected = counter.At(offset);
        const ssp::TextPosition alone = index.At(offset, count);
        const ssp::TextPosition in_order = cursor.At(offset);
        EXPECT_EQ(alone.line, expected.line);
        EXPECT_EQ(alone.column, expected.column);
        EXPECT_EQ(in_order.line, expected.line);
        EXPECT_EQ(in_order.column, expected.column);
      }
      const ssp::TextPosition start = index.At(0, count);
      EXPECT_EQ(start.line, 1u);
      EXPECT_EQ(start.column, 1u);
    }
  }
}

// Offsets in the language server protocol's counts (lines and columns from 1 here).
struct ProtocolCase {
  const char* name;
  std::string text;
  std::size_t offset;
  ColumnCount count;
  std::size_t line, column;
};
const ProtocolCase kProtocolCases[] = {
    {"ASCII", "ab\ncd", 4, ColumnCount::kUtf16Units, 2, 2},
    {"between CR and LF: the end of the line", "ab\r\ncd", 3, ColumnCount::kUtf16Units, 1, 3},
    {"after CR LF", "ab\r\ncd", 4, ColumnCount::kUtf16Units, 2, 1},
    {"after a lone CR", "ab\rcd", 3, ColumnCount::kUtf16Units, 2, 1},
    {"after a BMP character: one unit", "\xe3\x81\x82x", 3, ColumnCount::kUtf16Units, 1, 2},
    {"after an emoji: two units", "\xf0\x9f\x98\x80x", 4, ColumnCount::kUtf16Units, 1, 3},
    {"after an emoji: four bytes", "\xf0\x9f\x98\x80x", 4, ColumnCount::kUtf8Bytes, 1, 5},
    {"inside a character: its start", "a\xe3\x81\x82", 2, ColumnCount::kUtf16Units, 1, 2},
    {"a byte that is no UTF-8: one unit", "\xff\xffx", 2, ColumnCount::kUtf16Units, 1, 3},
    {"past the end: the end", "ab", 9, ColumnCount::kUtf8Bytes, 1, 3},
    {"a byte order mark is a character", "\xef\xbb\xbfx", 3, ColumnCount::kUtf16Units, 1, 2},
};

TEST(LineIndexTest, PlacesOffsetsInTheProtocolsUnits) {
  for (const ProtocolCase& c : kProtocolCases) {
    SCOPED_TRACE(c.name);
    const LineIndex index(c.text, Characters::kUtf8);
    const ssp::TextPosition at = index.At(c.offset, c.count);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
  }
}

// Positions back to offsets: a column past its line stops at the line's end (before CR LF), a
// line past the last at the text's end, half of a surrogate pair at the character's start.
struct OffsetCase {
  const char* name;
  std::string text;
  std::size_t line, column;
  ColumnCount count;
  std::size_t offset;
};
const OffsetCase kOffsetCases[] = {
    {"start", "ab\ncd", 1, 1, ColumnCount::kUtf16Units, 0},
    {"second line", "ab\ncd", 2, 2, ColumnCount::kUtf16Units, 4},
    {"past the line's end, before its CR LF", "ab\r\ncd", 1, 9, ColumnCount::kUtf16Units, 2},
    {"a line past the last", "ab\ncd", 7, 1, ColumnCount::kUtf16Units, 5},
    {"the empty line after a last line end", "ab\n", 2, 1, ColumnCount::kUtf16Units, 3},
    {"after an emoji", "\xf0\x9f\x98\x80x", 1, 3, ColumnCount::kUtf16Units, 4},
    {"half of a surrogate pair", "\xf0\x9f\x98\x80x", 1, 2, ColumnCount::kUtf16Units, 0},
    {"inside a character's bytes", "\xe3\x81\x82x", 1, 3, ColumnCount::kUtf8Bytes, 0},
    {"after a character's bytes", "\xe3\x81\x82x", 1, 4, ColumnCount::kUtf8Bytes, 3},
    {"after a lone CR", "a\rb", 2, 2, ColumnCount::kUtf8Bytes, 3},
};

TEST(LineIndexTest, FindsTheOffsetOfAPosition) {
  for (const OffsetCase& c : kOffsetCases) {
    SCOPED_TRACE(c.name);
    const LineIndex index(c.text, Characters::kUtf8);
    EXPECT_EQ(index.OffsetOf({c.line, c.column}, c.count), c.offset);
  }
}

// Every offset at a character start maps to a position that maps back to it.
TEST(LineIndexTest, OffsetsAtCharacterStartsGoThereAndBack) {
  const std::string text = "a\xe3\x81\x82\xf0\x9f\x98\x80\r\n\rb\n\xff";
  const LineIndex index(text, Characters::kUtf8);
  for (const ColumnCount count : {ColumnCount::kUtf16Units, ColumnCount::kUtf8Bytes}) {
    for (const std::size_t offset : {0u, 1u, 4u, 8u, 10u, 11u, 12u, 13u, 14u}) {
      SCOPED_TRACE(offset);
      EXPECT_EQ(index.OffsetOf(index.At(offset, count), count), offset);
    }
  }
}

// A code page 932 lead byte before LF takes it: counted in characters the text has one line
// fewer than counted in bytes.
TEST(LineIndexTest, CountsTheLinesOfCodePage932AsItsCharactersSplitThem) {
  const std::string text = "a\x81\nb\nc";
  const LineIndex index(text, Characters::kCp932);
  EXPECT_EQ(index.Lines(ColumnCount::kCharacters), 2u);
  EXPECT_EQ(index.Lines(ColumnCount::kBytes), 3u);
  EXPECT_EQ(index.LineStart(2, ColumnCount::kCharacters), 5u);
  EXPECT_EQ(index.LineStart(2, ColumnCount::kBytes), 3u);
}

}  // namespace
