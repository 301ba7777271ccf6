/*
 * Checks the static TSsParser helpers for bracketed parameters: reading the nth one, escaping text
 * for use as one, and splitting off the first character. Each test sets a code page with
 * CodePageGuard before its first call, since the expected bytes depend on which bytes lead a
 * double-byte character. The table tests then trace the input of each row, so that a failure names
 * it.
 */
#include "SsParser.h"
#include "code_page_guard.h"

namespace {

struct GetParamCase {
  const char* text;
  // Counts from 1. Zero, a negative number and one past the last parameter give an empty result.
  int n;
  const char* expected;
};

// "ソ" is 0x83 0x5C.
// clang-format off
const GetParamCase kGetParamCases[] = {
    {"\\q[abc][def]", 1, "abc"},
    {"\\q[abc][def]", 2, "def"},
    {"\\q[abc][def]", 3, ""},
    {"\\q[abc][def]", 0, ""},
    {"\\q[abc][def]", -1, ""},
    {"[a\\]b]", 1, "a]b"},
    {"[a\\\\b]", 1, "a\\b"},
    {"[a\\xb]", 1, "a\\xb"},
    {"[a\\]", 1, ""},
    {"[abc", 1, ""},
    {"[a][bc", 1, "a"},
    {"[a][bc", 2, ""},
    {"[a[b]c]", 1, "a[b"},
    {"[a[b]c]", 2, ""},
    {"x]y[z]", 1, "z"},
    {"\\[a]", 1, "a"},
    {"[][x]", 2, "x"},
    {"[\x83\\]", 1, "\x83\\"},
    {"", 1, ""},
    {"[a\\", 1, ""},              // the text ends in the middle of an escape
    {"[\\\x83\\]", 1, "\\\x83\\"},  // an escaped double-byte character keeps its backslash
    {"[\x82", 1, ""},
    {"[ab]", 0x7FFFFFFF, ""},
};
// clang-format on

TEST(ParamsTest, GetParamTable) {
  CodePageGuard cp(932);
  for (const auto& c : kGetParamCases) {
    SCOPED_TRACE(testing::Message() << Printable(c.text) << " n=" << c.n);
    EXPECT_EQ(TSsParser::GetParam(c.text, c.n), c.expected);
  }
}

TEST(ParamsTest, EscapeParamTable) {
  CodePageGuard cp(932);
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"abc", "abc"},       {"a]b", "a\\]b"},     {"a\\b", "a\\\\b"},       {"a\\", "a\\\\"},
      {"a\\]", "a\\\\\\]"}, {"\x83\\", "\x83\\"}, {"\x83\\]", "\x83\\\\]"}, {"", ""},
      {"\x82", "\x82"},     {"\x82]", "\x82]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    EXPECT_EQ(TSsParser::EscapeParam(c.text), c.expected);
  }
}

TEST(ParamsTest, WithoutLeadBytesSecondByteIsAnEscape) {
  CodePageGuard cp(1252);
  EXPECT_EQ(TSsParser::EscapeParam("\x83\\"), "\x83\\\\");
  // The backslash escapes the first bracket and the second one closes, so 83 5C 5D 5D reads as 83
  // 5D.
  EXPECT_EQ(TSsParser::GetParam("[\x83\\]]", 1), "\x83]");
}

TEST(ParamsTest, FirstCharAndTakeFirstChar) {
  CodePageGuard cp(932);
  const struct {
    std::string text;
    std::string first;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"ab", "a"},
      {"\x82\xa0\x82\xa2", "\x82\xa0"},
      {"\x82", "\x82"},
      {"\x82"
       "a",
       "\x82"
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    EXPECT_EQ(TSsParser::FirstChar(c.text), c.first);
    std::string rest = c.text;
    EXPECT_EQ(TSsParser::TakeFirstChar(rest), c.first);
    // The two parts must add up: taking 82 A0 from 82 A0 82 A2 leaves 82 A2.
    EXPECT_EQ(rest, c.text.substr(c.first.size()));
  }
}

}  // namespace
