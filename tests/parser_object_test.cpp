/*
 * Checks TSsParser as an object together with the line list and component classes it builds on.
 * SetInputString does the parsing, and the elements it leaves are read by index through Str,
 * MarkUpType and MarkUp. Pattern lists and switches changed after a parse have no effect until the
 * input is set again, which several tests show by reading the same element before and after. The
 * remaining tests cover how a line list cuts text and how an owner frees its parsers.
 */
#include <gmock/gmock.h>

#include "SsParser.h"
#include "code_page_guard.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

const char kIndexOutOfRange[] =
    "\203C\203\223\203f\203b\203N\203X\202\252\224\315\210\315\202\360\202\261\202\246\202\304"
    "\202\242\202\334\202\267";

std::vector<std::string> Lines(const ssp::classlib::TLineList& list) {
  return {list.begin(), list.end()};
}

TEST(ParserObjectTest, NewParserHasDefaultsAndNoElements) {
  TSsParser parser;
  EXPECT_TRUE(parser.LeaveEscape());
  EXPECT_FALSE(parser.EscapeInvalidMeta());
  EXPECT_FALSE(parser.OnParse());
  EXPECT_EQ(parser.TagPattern().Count(), 0);
  EXPECT_EQ(parser.MetaPattern().Count(), 0);
  EXPECT_EQ(parser.InputString(), "");
  EXPECT_EQ(parser.Count(), 0);
  EXPECT_EQ(parser.Str(0), "");
  EXPECT_EQ(parser.Owner(), nullptr);
}

TEST(ParserObjectTest, MarkUpTypeRaisesOutsideTheListAndStrGivesEmpty) {
  TSsParser parser;
  parser.SetInputString("abc");
  // Plain text gives a single string element, so 0 is the only valid index and 1 is the first one
  // past the end.
  ASSERT_EQ(parser.Count(), 1);
  EXPECT_EQ(parser.MarkUpType(0), mtString);
  for (int index : {-1, 1, 100}) {
    try {
      parser.MarkUpType(index);
      ADD_FAILURE() << "no error for index " << index;
    } catch (const ESsParserError& e) {
      EXPECT_EQ(e.Message(), kIndexOutOfRange);
    }
    EXPECT_THROW(parser.MarkUp(index), ESsParserError);
    EXPECT_EQ(parser.Str(index), "");
  }
}

struct LineCase {
  const char* text;
  // CR LF is one break but LF CR is two, so "a\n\rb" has an empty line in the middle. A break at
  // the end adds no further line.
  std::vector<std::string> lines;
  const char* read_back;
};

// clang-format off
const LineCase kLineCases[] = {
    {"", {}, ""},
    {"\r\n", {""}, "\r\n"},
    {"a\r\n", {"a"}, "a\r\n"},
    {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
    {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
    {"\\h\r\n\r\n\\u", {"\\h", "", "\\u"}, "\\h\r\n\r\n\\u\r\n"},
    {"x\r\rx\n\nx", {"x", "", "x", "", "x"}, "x\r\n\r\nx\r\n\r\nx\r\n"},
    {"dup\r\ndup", {"dup", "dup"}, "dup\r\ndup\r\n"},
    {" a \r\n", {" a "}, " a \r\n"},
};
// clang-format on

TEST(LineListTest, TextFormCutsAtCrLfAndCrLfAndReadsBackWithCrLf) {
  for (const auto& c : kLineCases) {
    SCOPED_TRACE(Printable(c.text));
    ssp::classlib::TLineList list;
    list.SetText(c.text);
    EXPECT_THAT(Lines(list), ElementsAreArray(c.lines));
    EXPECT_EQ(list.Text(), c.read_back);
  }
}

TEST(LineListTest, SettingTextStopsAtZeroByteAndReplacesOldLines) {
  ssp::classlib::TLineList list;
  list.SetText("old\r\nlines");
  // The explicit length of 9 carries the zero byte and the bytes after it into the string; built
  // from the bare literal, it would already end at "b".
  list.SetText(std::string("a\r\nb\0c\r\nd", 9));
  EXPECT_THAT(Lines(list), ElementsAre("a", "b"));
}

TEST(ParserObjectTest, WritingPatternPropertyCopiesTheLines) {
  TSsParser parser;
  ssp::classlib::TLineList other;
  other.SetText("\\h\r\n\\u");
  parser.SetTagPattern(other);
  // If the parser shared the list instead of copying it, these two changes would show up in its
  // tag pattern.
  other.Add("\\s");
  other.SetText("changed");
  EXPECT_THAT(Lines(parser.TagPattern()), ElementsAre("\\h", "\\u"));
  parser.SetMetaPattern(other);
  EXPECT_THAT(Lines(parser.MetaPattern()), ElementsAre("changed"));
}

TEST(ParserObjectTest, SwitchesTakeEffectAtTheNextParseOnly) {
  TSsParser parser;
  parser.SetInputString("a\\\\b");
  EXPECT_EQ(parser.Str(0), "a\\\\b");
  parser.SetLeaveEscape(false);
  EXPECT_EQ(parser.Str(0), "a\\\\b");
  // Setting the same text again forces a new parse, and only now does the doubled backslash become
  // one.
  parser.SetInputString(parser.InputString());
  EXPECT_EQ(parser.Str(0), "a\\b");
}

TEST(ParserObjectTest, SameInputTwiceGivesSameElements) {
  TSsParser parser;
  parser.TagPattern().SetText("\\h");
  parser.SetInputString("x\\hy\\z");
  // Copies are kept because the second SetInputString rebuilds the elements that the parser holds.
  std::vector<TSsMarkUp> first;
  for (int i = 0; i < parser.Count(); ++i) first.push_back(parser.MarkUp(i));
  parser.SetInputString("x\\hy\\z");
  ASSERT_EQ(parser.Count(), static_cast<int>(first.size()));
  for (int i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp& before = first[static_cast<std::size_t>(i)];
    EXPECT_EQ(parser.Str(i), before.Str);
    EXPECT_EQ(parser.MarkUpType(i), before.MarkType);
    EXPECT_EQ(parser.MarkUp(i).Pos, before.Pos);
  }
}

TEST(ParserObjectTest, PatternChangeAfterParseShowsAtNextParse) {
  TSsParser parser;
  parser.SetInputString("\\h");
  // With no tag pattern, the tag is an error element.
  EXPECT_EQ(parser.MarkUpType(0), mtError);
  parser.TagPattern().SetText("\\h");
  EXPECT_EQ(parser.MarkUpType(0), mtError);
  parser.SetInputString("\\h");
  EXPECT_EQ(parser.MarkUpType(0), mtTag);
}

TEST(ComponentTest, OwnerDestroysOwnedParsersAndKeepsNameAndTag) {
  auto owner = std::make_unique<ssp::classlib::TComponent>(nullptr);
  auto* a = new TSsParser(owner.get());
  a->Name = "first";
  a->Tag = 7;
  auto* b = new TSsParser(owner.get());
  EXPECT_EQ(a->Owner(), owner.get());
  EXPECT_EQ(owner->ComponentCount(), 2);
  // Deleting b must also take it off the list, or the owner would free it a second time on reset.
  delete b;  // leaves the owner's list
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(a->Name, "first");
  EXPECT_EQ(a->Tag, 7);
  owner.reset();  // frees a; AddressSanitizer reports a leak or double free otherwise
}

}  // namespace
