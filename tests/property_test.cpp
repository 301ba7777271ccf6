// Properties over seeded random scripts and pattern lists.
#include <random>

#include "SsParser.h"
#include "code_page_guard.h"
#include "code_pages.h"

namespace {

// Bytes that exercise the scanner: escapes, brackets, digits, lead bytes and second bytes that
// look like a backslash or a bracket.
const char kAlphabet[] = "\\\\\\%%[]]01a h\x82\x83\xa0\x5c\x5d\xe0\xfc\r\n!";

std::string RandomText(std::mt19937& rng, std::size_t max_len) {
  std::uniform_int_distribution<std::size_t> len(0, max_len);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string s(len(rng), ' ');
  for (char& c : s) c = kAlphabet[pick(rng)];
  return s;
}

std::string RandomPatternLines(std::mt19937& rng, bool tag) {
  static const char* const kPieces[] = {"a",  "h",  "0",  "[",  "]",  "%d", "%D",     "%m",
                                        "%M", "%.", "%b", "%c", "%%", "%",  "\x83\\", "%x"};
  std::uniform_int_distribution<int> lines(0, 6), pieces(0, 3), piece(0, 15), start(0, 9);
  static const char kFirst[] = "ah0[%";  // few first bytes, so that groups get long
  std::string text;
  for (int i = lines(rng); i > 0; --i) {
    if (tag) text += start(rng) < 7 ? "\\" : "!";
    if (start(rng) < 5) text += kFirst[static_cast<std::size_t>(start(rng)) % 5];
    for (int j = pieces(rng); j > 0; --j) text += kPieces[piece(rng)];
    text += "\r\n";
  }
  return text;
}

void CheckElementInvariants(const TSsParser& parser, const std::string& input) {
  std::string joined;
  std::int64_t last_pos = -1;
  bool last_was_text = false;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    ASSERT_FALSE(m.Str.empty());
    ASSERT_GT(m.Pos, last_pos);
    // With escapes left in place every element's text is its input bytes, so positions add up.
    ASSERT_EQ(static_cast<std::size_t>(m.Pos), joined.size());
    ASSERT_FALSE(last_was_text && m.MarkType == mtString);
    ASSERT_TRUE(m.Extra.empty());
    joined += m.Str;
    last_pos = m.Pos;
    last_was_text = m.MarkType == mtString;
  }
  ASSERT_EQ(joined, input);
}

TEST(PropertyTest, ElementTextsJoinedGiveBackTheInput) {
  for (unsigned cp : {932u, 1252u}) {
    std::mt19937 rng(20261222 + cp);
    for (int round = 0; round < 3000; ++round) {
      TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(cp));
      parser.TagPattern().SetText(RandomPatternLines(rng, true));
      parser.MetaPattern().SetText(RandomPatternLines(rng, false));
      const std::string input = RandomText(rng, 40);
      SCOPED_TRACE(testing::Message() << "cp " << cp << " input " << Printable(input) << " tags "
                                      << Printable(parser.TagPattern().Text()));
      parser.SetInputString(input);
      CheckElementInvariants(parser, input);
      if (HasFatalFailure()) return;
    }
  }
}

// The first line of list that matches at text (NUL-terminated), trying every line in order the
// plain way; for tag lines the first byte stands for the backslash. 0 when none matches.
int FirstMatch(const ssp::classlib::TLineList& list, const char* text, bool tag, bool& error) {
  for (const auto& line : list) {
    if (line.empty()) continue;
    if (tag) {
      std::string pattern = line;
      error = pattern[0] == '!';
      pattern[0] = '\\';
      if (const int len = TSsParser::MatchAt(text, pattern.c_str()); len > 0) return len;
    } else if (const int len = TSsParser::MatchAt(text, line.c_str()); len > 0) {
      return len;
    }
  }
  return 0;
}

// Every tag and error element of input under tags is what matching its step alone gives.
void ExpectEachTagAsMatchedAlone(const std::string& tags, const std::string& input) {
  TSsParser parser;
  parser.TagPattern().SetText(tags);
  SCOPED_TRACE(testing::Message() << "tags " << Printable(tags) << " input " << Printable(input));
  parser.SetInputString(input);
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    if (m.MarkType != mtTag && m.MarkType != mtError) continue;
    bool error = false;
    const int len = FirstMatch(parser.TagPattern(), input.c_str() + m.Pos, true, error);
    if (len == 0) {
      ASSERT_EQ(m.MarkType, mtError) << "at " << m.Pos;
      ASSERT_LE(m.Str.size(), 3u);
    } else {
      ASSERT_EQ(len, static_cast<int>(m.Str.size())) << "at " << m.Pos;
      ASSERT_EQ(m.MarkType, error ? mtError : mtTag);
    }
  }
}

std::string Times(std::size_t n, std::string_view unit) {
  std::string text;
  while (n-- > 0) text += unit;
  return text;
}

// A long scan that ends before what an earlier one found, and one that runs into it.
TEST(PropertyTest, LongScansJoinOnlyWhatTheyReach) {
  CodePageGuard guard(932);
  const struct {
    std::string tags, input;
  } kCases[] = {
      // Content from 2 ends at the "]" before the parameter remembered from 13.
      {"\\q" + Times(5, "\\\\") + "]%b!\r\n\\q%c]\r\n",
       "\\q" + Times(5, "\\\\") + "][" + Times(10, "\\\\") + "]"},
      // Content from 2 passes six escapes, then runs into the content remembered from 15.
      {"\\q" + Times(6, "\\\\") + "a%c]!\r\n\\q%c]!\r\n",
       "\\q" + Times(6, "\\\\") + "a" + Times(10, "\\\\") + "]"},
      // Digits from 2 end at "[", before the run remembered from 74.
      {"\\q%c]%D!\r\n\\q%D[\r\n", "\\q" + Times(70, "1") + "[]" + Times(70, "2")},
      // Digits from 2 run into the digits remembered from 72.
      {"\\q" + Times(70, "1") + "%D!\r\n\\q%D!\r\n", "\\q" + Times(170, "1")},
  };
  for (const auto& c : kCases) {
    ExpectEachTagAsMatchedAlone(c.tags, c.input);
    if (HasFatalFailure()) return;
  }
}

// Long lists, so that groups of lines are narrowed by the second byte too: every tag and meta
// element is what trying each line in list order gives.
TEST(PropertyTest, IndexedListsPickTheSameLineAsTryingEveryLine) {
  for (unsigned cp : {932u, 1252u}) {
    CodePageGuard guard(cp);  // for MatchAt, the oracle
    std::mt19937 rng(99 + cp);
    for (int round = 0; round < 1500; ++round) {
      TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(cp));
      std::string tags, metas;
      for (int i = 0; i < 6; ++i) tags += RandomPatternLines(rng, true);
      for (int i = 0; i < 6; ++i) metas += RandomPatternLines(rng, false);
      parser.TagPattern().SetText(tags);
      parser.MetaPattern().SetText(metas);
      const std::string input = RandomText(rng, 60);
      SCOPED_TRACE(testing::Message() << "cp " << cp << " input " << Printable(input));
      parser.SetInputString(input);
      for (std::int32_t i = 0; i < parser.Count(); ++i) {
        const TSsMarkUp m = parser.MarkUp(i);
        const char* at = input.c_str() + m.Pos;
        bool error = false;
        if (m.MarkType == mtMetaChar) {
          ASSERT_EQ(FirstMatch(parser.MetaPattern(), at + 1, false, error) + 1,
                    static_cast<int>(m.Str.size()));
        } else if (m.MarkType != mtString) {
          const int len = FirstMatch(parser.TagPattern(), at, true, error);
          if (len == 0) {
            ASSERT_EQ(m.MarkType, mtError);
            ASSERT_LE(m.Str.size(), 3u);
          } else {
            ASSERT_EQ(len, static_cast<int>(m.Str.size()));
            ASSERT_EQ(m.MarkType, error ? mtError : mtTag);
          }
        }
      }
    }
  }
}

// Lines that read a parameter, content or digits far past the tag and then fail, over inputs
// made of a few repeated pieces: steps share what their long scans found, and every element is
// still what matching that step alone gives.
TEST(PropertyTest, SharedLongScansGiveWhatEachStepAloneGives) {
  static const char* const kLines[] = {
      "q%c",     "qq%c",    "q%b",     "q[%c",    "q%D",      "q1%Dx",  "q%b%b",
      "q%b%D",   "q%.%c",   "q%M%c",   "q%b%.%c", "q%b%cx",   "q%c]x",  "q%D[%b",
      "qq%c]x",  "qqq%c]x", "qq[%c]x", "qq1%Dx",  "q11%Dx",   "qqq%bx", "q[[%c]x",
      "q%b%b%b", "q%m%c",   "q\\%c]x", "q\x83%c", "q%b%b%Dx", "q%b%c]x"};
  static const char* const kPieces[] = {"\\q[",     "\\qq", "\\", "[",    "]",   "1", "11",
                                        "\x83\x5c", "\x81", "q",  "\\\\", "\\]", "x", "%"};
  for (unsigned cp : {932u, 1252u}) {
    CodePageGuard guard(cp);
    std::mt19937 rng(4242 + cp);
    for (int round = 0; round < 1500; ++round) {
      std::string tags;
      for (int i = 1 + static_cast<int>(rng() % 5); i > 0; --i)
        tags.append(rng() % 6 != 0 ? "\\" : "!")
            .append(kLines[rng() % std::size(kLines)])
            .append("\r\n");
      std::string input;
      for (int i = 1 + static_cast<int>(rng() % 6); i > 0; --i) {
        std::string unit;
        for (int j = 1 + static_cast<int>(rng() % 4); j > 0; --j)
          unit += kPieces[rng() % std::size(kPieces)];
        for (int k = static_cast<int>(rng() % 60); k >= 0; --k) input += unit;
      }
      SCOPED_TRACE(testing::Message() << "cp " << cp);
      ExpectEachTagAsMatchedAlone(tags, input);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(PropertyTest, EscapedParameterRoundTripsAndMatchesWhole) {
  for (unsigned cp : {932u, 1252u}) {
    CodePageGuard guard(cp);
    std::mt19937 rng(7 + cp);
    for (int round = 0; round < 5000; ++round) {
      std::string x = RandomText(rng, 30);
      // A lone lead byte at the end would take the closing bracket as its second byte.
      if (!x.empty() && ssp::codepage::IsLeadByte(static_cast<unsigned char>(x.back()))) {
        std::size_t i = 0;
        while (i < x.size())
          i += ssp::codepage::IsLeadByte(static_cast<unsigned char>(x[i])) ? std::size_t{2}
                                                                           : std::size_t{1};
        if (i > x.size()) x.pop_back();
      }
      SCOPED_TRACE(Printable(x));
      std::string joined = "[";
      joined += TSsParser::EscapeParam(x);
      joined += ']';
      ASSERT_EQ(TSsParser::GetParam(joined, 1), x);
      ASSERT_EQ(TSsParser::Match(joined, "%b"), static_cast<int>(joined.size()));
      ASSERT_EQ(TSsParser::GetParam(std::string("\\q[a]").append(joined).append("[b]"), 2), x);
    }
  }
}

}  // namespace
