// Properties over seeded random scripts and pattern lists.
#include <random>

#include "CodePageGuard.h"
#include "SsParser.h"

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
  static const char* const kPieces[] = {"a", "h", "0", "[", "]", "%d", "%D", "%m", "%M",
                                        "%.", "%b", "%c", "%%", "%", "\x83\\", "%x"};
  std::uniform_int_distribution<int> lines(0, 6), pieces(0, 3), piece(0, 15), start(0, 9);
  std::string text;
  for (int i = lines(rng); i > 0; --i) {
    if (tag) text += start(rng) < 7 ? "\\" : "!";
    for (int j = pieces(rng); j > 0; --j) text += kPieces[piece(rng)];
    text += "\r\n";
  }
  return text;
}

void CheckElementInvariants(const TSsParser& parser, const std::string& input) {
  std::string joined;
  std::int64_t last_pos = -1;
  bool last_was_text = false;
  for (const auto& m : parser.MarkUps()) {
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
    CodePageGuard guard(cp);
    std::mt19937 rng(20261222 + cp);
    for (int round = 0; round < 3000; ++round) {
      TSsParser parser;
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

TEST(PropertyTest, EscapedParameterRoundTripsAndMatchesWhole) {
  for (unsigned cp : {932u, 1252u}) {
    CodePageGuard guard(cp);
    std::mt19937 rng(7 + cp);
    for (int round = 0; round < 5000; ++round) {
      std::string x = RandomText(rng, 30);
      // A lone lead byte at the end would take the closing bracket as its second byte.
      if (!x.empty() && codepage::IsLeadByte(static_cast<unsigned char>(x.back()))) {
        std::size_t i = 0;
        while (i < x.size()) i += codepage::IsLeadByte(static_cast<unsigned char>(x[i])) ? 2 : 1;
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
