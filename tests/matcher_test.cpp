/*
 * Checks pattern matching against byte strings, where the result is the number of subject bytes
 * consumed and 0 means no match. Each test first sets a code page through a guard, because the
 * same bytes split into characters differently under 932 and 1252. Table rows drive the expected
 * lengths, and the last test drops exact lengths and instead pairs truncated subjects with many
 * patterns in tightly sized heap blocks.
 */
#include <cstring>
#include <memory>

#include "SsParser.h"
#include "code_page_guard.h"

namespace {

// An expected value of 0 is ambiguous: the empty pattern against "abc" also gives 0, just like a
// mismatch.
struct MatchCase {
  const char* subject;
  const char* pattern;
  int expected;
};

// "ｱ" is 0xB1, "あ" 0x82 0xA0, "ソ" 0x83 0x5C.
// clang-format off
const MatchCase kMatchCases[] = {
    {"abcdef", "abc", 3},
    {"ab", "abc", 0},
    {"abc", "", 0},
    {"", "a", 0},
    {"%x", "%%", 1},
    {"%d", "%%d", 2},
    {"%x", "%x", 2},
    {"%y", "%x", 0},
    {"%a", "%", 1},
    {"57", "%d", 1},
    {"123abc", "%D", 3},
    {"12345", "%D5", 0},
    {"12a", "%Da", 3},
    {"ab", "ab%D", 0},
    {"ab", "ab%c", 0},
    {"\xb1", "%m", 1},
    {"\x82\xa0", "%m", 0},
    {"\x82\xa0", "%M", 2},
    {"a", "%M", 0},
    {"\x82\xa0"
     "a",
     "%.%.", 3},
    {"\\s[10]x", "\\s[%D]", 6},
    {"\\s[a]", "\\s[%D]", 0},
    {"\\q[abc][def]", "\\q%b%b", 12},
    {"[a] [b]", "%b%b", 0},
    {"[]", "%b", 2},
    {"[a\\]b]", "%b", 6},
    {"[a\\\\]b]", "%b", 5},
    {"[a[b]c]", "%b", 5},
    {"[abc", "%b", 0},
    {"[", "%b", 0},
    {"[\x83\\]", "%b", 4},
    {"abc]", "%c", 3},
    {"abc", "%c", 3},
    {"]abc", "%c", 0},
    {"abc]", "%c]", 4},
    {"abc", "%c]", 0},
    {"a\\]b]", "%c", 4},
    {"\x83\\]", "%c", 2},
    {"\\![open,x]", "\\![%c]", 10},
    // A lead byte before the end counts as one byte, except for %M.
    {"\x82", "%.", 1},
    {"\x82", "%M", 0},
    {"\x82", "%m", 0},
    {"a\x82", "%c", 2},
    {"[\x82", "%b", 0},
    {"[a\\", "%b", 0},
    {"a\\", "%c", 2},
    // Every code fails at the end of the subject.
    {"a", "a%.", 0},
    {"a", "a%", 0},
    {"a", "a%%", 0},
    {"", "%c", 0},
};
// clang-format on

TEST(MatcherTest, TableUnderCodePage932) {
  CodePageGuard cp(932);
  for (const auto& c : kMatchCases) {
    SCOPED_TRACE(testing::Message()
                 << "subject " << Printable(c.subject) << " pattern " << Printable(c.pattern));
    EXPECT_EQ(TSsParser::MatchAt(c.subject, c.pattern), c.expected);
    // The same row goes through both entry points, so they must agree on every length.
    EXPECT_EQ(TSsParser::Match(c.subject, c.pattern), c.expected);
  }
}

TEST(MatcherTest, WithoutLeadBytesEveryByteIsOneCharacter) {
  CodePageGuard cp(1252);
  // clang-format off
  const MatchCase cases[] = {
      {"\x82\xa0", "%m", 1},
      {"\x82\xa0", "%M", 0},
      {"\x82\xa0", "%.%.", 2},
      {"\x83\\]", "%c", 3},  // the 0x5C escapes the bracket
      {"[\x83\\]", "%b", 0},
      {"[\x83\\]]", "%b", 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Under 932, 0x83 0x5C is one character, so "[\x83\\]" closes and gives 4. Here the 0x5C
    // escapes the bracket, so the result is 0 until a second "]" makes it 5.
    SCOPED_TRACE(Printable(c.subject) + " / " + c.pattern);
    EXPECT_EQ(TSsParser::MatchAt(c.subject, c.pattern), c.expected);
  }
}

TEST(MatcherTest, MatchTreatsEmbeddedZeroAsEndOfSubject) {
  CodePageGuard cp(932);
  // The explicit length 5 keeps the bytes after the zero in the string; building it from the
  // literal alone would stop at "ab".
  EXPECT_EQ(TSsParser::Match(std::string("ab\0cd", 5), "ab"), 2);
  EXPECT_EQ(TSsParser::Match(std::string("ab\0cd", 5), "ab%."), 0);
  EXPECT_EQ(TSsParser::Match(std::string("\0a", 2), "%."), 0);
}

// Copies text into a heap block of exactly its length plus the NUL, so that AddressSanitizer
// reports any read past the end.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return block;
}

TEST(MatcherTest, NeverReadsPastTheSubjectEnd) {
  CodePageGuard cp(932);
  const char* const patterns[] = {"%.", "%M", "%m",   "%b",  "%c",   "%D",   "%d",
                                  "%%", "%",  "%.%.", "%c]", "%b%b", "\\%c", "a%D"};
  // These subjects mostly stop mid-construct: a lone lead byte, a trailing backslash or an
  // unclosed bracket.
  const char* const subjects[] = {"\x82", "[\x82", "[\\", "\\",     "[a\\]", "a\x82",
                                  "9",    "%",     "[",   "\\\x82", "a"};
  for (const char* subject : subjects) {
    auto exact = ExactCopy(subject);
    for (const char* pattern : patterns) {
      // The pattern gets its own exact block too, so overrunning a pattern such as "%" is also
      // caught.
      auto pat = ExactCopy(pattern);
      const int len = TSsParser::MatchAt(exact.get(), pat.get());
      EXPECT_LE(len, static_cast<int>(std::strlen(subject))) << subject << " " << pattern;
    }
  }
}

}  // namespace
