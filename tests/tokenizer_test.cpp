#include <string>
#include <vector>

#include "SsParser.h"
#include "code_page_guard.h"
#include "code_pages.h"
#include "engine_messages.h"
#include "lead_bytes.h"

namespace {

using namespace std::string_literals;

// One element in a form that can be listed in a table and compared as a whole. The extra text
// defaults to empty, so rows for parses without a hook can leave it out and still fail if some
// turns up.
struct El {
  TSsMarkUpType type;
  int pos;
  std::string text;
  std::string extra = {};
};

bool operator==(const El& a, const El& b) {
  return a.type == b.type && a.pos == b.pos && a.text == b.text && a.extra == b.extra;
}

// googletest finds this operator by the type's namespace and prints both lists with it when they
// differ.
std::ostream& operator<<(std::ostream& os, const El& e) {
  // Indexed by the numeric value of the kind, so the order must follow TSsMarkUpType.
  static const char* const kNames[] = {"mtTag", "mtMetaChar", "mtError", "mtString"};
  // The bound keeps a kind of 4 or more from reading past the four names.
  os << "{" << (e.type < 4 ? kNames[e.type] : "?") << " @" << e.pos << " \"" << Printable(e.text)
     << "\"";
  if (!e.extra.empty()) os << " extra \"" << Printable(e.extra) << "\"";
  return os << "}";
}

// The strings are copied, so a result stays valid after the parser has gone on to another script.
std::vector<El> Elements(const TSsParser& parser) {
  std::vector<El> out;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    out.push_back({m.MarkType, m.Pos, m.Str, m.Extra});
  }
  return out;
}

using ssp::language::kWrongElementType;

// One row of the table. The two flags come last with defaults, so a row names them only when it
// departs from keeping escapes and leaving invalid meta text alone.
struct TokenizerCase {
  const char* name;
  const char* tags;
  const char* metas;
  // A std::string rather than a pointer, because some inputs hold zero bytes, written with the s
  // suffix so that the length comes from the literal.
  std::string input;
  std::vector<El> expected;
  bool leave_escape = true;
  bool escape_invalid_meta = false;
};

// The 23-byte script: a \\ b \h c %username d \u \q %z
const std::string kWorkedInput = "a\\\\b\\hc%usernamed\\u\\q%z";

// clang-format off
const TokenizerCase kCases[] = {
    {"worked example", "\\h\r\n!u", "username", kWorkedInput,
     {{mtString, 0, "a\\\\b"}, {mtTag, 4, "\\h"}, {mtString, 6, "c"},
      {mtMetaChar, 7, "%username"}, {mtString, 16, "d"}, {mtError, 17, "\\u"},
      {mtError, 19, "\\q"}, {mtString, 21, "%z"}}},
    {"worked example, escapes removed and invalid meta escaped", "\\h\r\n!u", "username",
     kWorkedInput,
     {{mtString, 0, "a\\b"}, {mtTag, 4, "\\h"}, {mtString, 6, "c"},
      {mtMetaChar, 7, "%username"}, {mtString, 16, "d"}, {mtError, 17, "\\u"},
      {mtError, 19, "\\q"}, {mtString, 21, "\\%z"}},
     false, true},
    {"empty input", "\\h", "x", "", {}},
    {"plain text with double-byte characters", "", "", "ab\x82\xa0\x83\\c",
     {{mtString, 0, "ab\x82\xa0\x83\\c"}}},
    {"escape pairs never reach the tag list", "bad", "", "a\\\\b\\%c", {{mtString, 0, "a\\\\b\\%c"}}},
    {"escape pairs collapsed", "bad", "", "a\\\\b\\%c", {{mtString, 0, "a\\b%c"}}, false},
    {"escape pair at start of a run keeps its position", "\\h", "", "\\h\\\\x",
     {{mtTag, 0, "\\h"}, {mtString, 2, "\\x"}}, false},
    {"backslash at the end", "", "", "ab\\", {{mtString, 0, "ab"}, {mtError, 2, "\\"}}},
    {"backslash at the end matched by a lone backslash line", "\\", "", "ab\\",
     {{mtString, 0, "ab"}, {mtTag, 2, "\\"}}},
    {"backslash at the end matched by a lone ! line", "!", "", "\\", {{mtError, 0, "\\"}}},
    {"backslash before an unmatched double-byte character", "\\h", "", "\\\x82\xa0x",
     {{mtError, 0, "\\\x82\xa0"}, {mtString, 3, "x"}}},
    {"backslash before the second byte 0x5C of a character", "\\h", "", "\x83\\h",
     {{mtString, 0, "\x83\\h"}}},
    {"lead byte at the end", "", "", "ab\x82", {{mtString, 0, "ab\x82"}}},
    {"earlier line wins over a longer later one", "\\a\r\n\\ab", "", "\\abc",
     {{mtTag, 0, "\\a"}, {mtString, 2, "bc"}}},
    {"error line before tag line", "!x\r\n\\x", "", "\\x", {{mtError, 0, "\\x"}}},
    {"tag line before error line", "\\x\r\n!x", "", "\\x", {{mtTag, 0, "\\x"}}},
    {"percent at the end stays in the run", "", "username", "ab%", {{mtString, 0, "ab%"}}},
    {"percent at the end escaped", "", "username", "ab%", {{mtString, 0, "ab\\%"}}, true, true},
    {"unmatched meta word does not split the run", "\\h", "username", "a%zz\\h",
     {{mtString, 0, "a%zz"}, {mtTag, 4, "\\h"}}},
    {"percent then a tag", "\\h", "h", "%\\h", {{mtString, 0, "%"}, {mtTag, 1, "\\h"}}},
    {"meta patterns in list order", "", "self\r\nselfname", "%selfname",
     {{mtMetaChar, 0, "%self"}, {mtString, 5, "name"}}},
    {"meta with codes", "", "month\r\nm%c", "%month%mz",
     {{mtMetaChar, 0, "%month"}, {mtMetaChar, 6, "%mz"}}},
    {"empty lines are skipped", "\r\n\\h\r\n", "\r\nx", "\\h%x", {{mtTag, 0, "\\h"}, {mtMetaChar, 2, "%x"}}},
    {"bracketed tags", "\\q%b%b\r\n\\s[%D]\r\n\\![%c]", "",
     "\\q[a\\]b][\x83\\]x\\s[12]\\![open,x]",
     {{mtTag, 0, "\\q[a\\]b][\x83\\]"}, {mtString, 12, "x"}, {mtTag, 13, "\\s[12]"},
      {mtTag, 19, "\\![open,x]"}}},
    {"zero byte ends the scan", "", "", "ab\0cd"s, {{mtString, 0, "ab"}}},
    {"zero byte after a lead byte is skipped", "", "", "\x82\0cd"s, {{mtString, 0, "\x82"
                                                                                   "cd"}}},
    {"zero byte after a backslash is skipped", "", "", "a\\\0cd"s,
     {{mtString, 0, "a"}, {mtError, 1, "\\"}, {mtString, 3, "cd"}}},
    {"zero byte after a backslash and a lead byte is skipped", "", "", "\\\x82\0cd"s,
     {{mtError, 0, "\\\x82"}, {mtString, 3, "cd"}}},
    {"a tag that ends inside a double-byte character", "\\a\x83\r\n\\h", "", "\\a\x83\\hb",
     {{mtTag, 0, "\\a\x83"}, {mtTag, 3, "\\h"}, {mtString, 5, "b"}}},
    {"lead byte before a zero keeps the run open", "", "", "a\x82\0b\\\\c"s,
     {{mtString, 0, "a\x82"
                    "b\\c"}},
     false},
};
// clang-format on

TEST(TokenizerTest, CasesUnderCodePage932) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
    parser.TagPattern().SetText(c.tags);
    parser.MetaPattern().SetText(c.metas);
    parser.SetLeaveEscape(c.leave_escape);
    parser.SetEscapeInvalidMeta(c.escape_invalid_meta);
    parser.SetInputString(c.input);
    EXPECT_EQ(Elements(parser), c.expected);
  }
}

TEST(TokenizerTest, WithoutLeadBytesSecondByteBackslashStartsATag) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(1252));
  parser.TagPattern().SetText("\\h");
  parser.SetInputString("\x83\\h\\\x82\xa0");
  EXPECT_EQ(Elements(parser), (std::vector<El>{{mtString, 0, "\x83"},
                                               {mtTag, 1, "\\h"},
                                               {mtError, 3, "\\\x82"},
                                               {mtString, 5, "\xa0"}}));
}

// A line of one backslash makes an element of every byte, four times as many as the element list
// is first made for: it grows while the scan writes into it, and loses nothing.
TEST(TokenizerTest, ElementListGrowsPastItsFirstSize) {
  TSsParser parser;
  parser.TagPattern().SetText("\\");
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "\\a";
  parser.SetInputString(input);
  ASSERT_EQ(parser.Count(), 10000);
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    // Each element is one byte long, so its index equals its position: even ones are the
    // backslashes, odd ones the letters between them.
    ASSERT_EQ(m.Pos, i) << i;
    ASSERT_EQ(m.MarkType, i % 2 == 0 ? mtTag : mtString) << i;
    ASSERT_EQ(m.Str, i % 2 == 0 ? "\\" : "a") << i;
  }
}

// A parse steps with the Lead-byte set it began with to its end: a hook that gives the parser
// another set, or changes the process's code page, changes nothing before the next parse,
// which steps with the parser's new set.
TEST(TokenizerTest, AParseKeepsTheLeadBytesItBeganWith) {
  CodePageGuard system(932);
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
  parser.TagPattern().SetText("\\h");
  int calls = 0;
  parser.SetOnParse(
      [&](ssp::classlib::TObject*, std::string_view, std::int32_t&, TSsMarkUpType&, std::string&) {
        if (calls++ > 0) return;
        parser.SetLeadBytes(ssp::language::LeadBytesOfCodePage(1252));
        ssp::codepage::LoadLeadBytesForCodePage(1252);
      });
  parser.SetInputString("\\a\x83\\h");  // "ソ" and "h" under 932
  EXPECT_EQ(Elements(parser), (std::vector<El>{{mtError, 0, "\\a"}, {mtString, 2, "\x83\\h"}}));
  ssp::codepage::LoadLeadBytesForCodePage(932);
  parser.Parse();
  EXPECT_EQ(Elements(parser),
            (std::vector<El>{{mtError, 0, "\\a"}, {mtString, 2, "\x83"}, {mtTag, 3, "\\h"}}));
  EXPECT_EQ(parser.LeadBytes(), ssp::language::LeadBytesOfCodePage(1252));
}

TEST(TokenizerTest, FaultyTagLineRaisesOnlyWhenReached) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
  parser.TagPattern().SetText("\r\n x\r\n\\h");
  parser.SetInputString("a\\\\b\\%c");  // escape pairs only: no tag step
  EXPECT_EQ(parser.Count(), 1);
  try {
    parser.SetInputString("ab\\h");
    FAIL() << "no error";
  } catch (const ESsParserError& e) {
    EXPECT_EQ(e.Message(), ssp::language::FaultyTagLineMessage(2));
  }
  EXPECT_EQ(parser.InputString(), "ab\\h");  // kept although the parse failed
  EXPECT_EQ(parser.Count(), 0);              // the pending "ab" is lost

  // While an earlier line matches every tag step, the faulty line is never reached.
  parser.TagPattern().SetText("\\1\r\n x");
  parser.SetInputString("\\1a\\1");
  EXPECT_EQ(parser.Count(), 3);
  EXPECT_THROW(parser.SetInputString("\\1x\\h"), ESsParserError);
  EXPECT_EQ(Elements(parser), (std::vector<El>{{mtTag, 0, "\\1"}}));
}

TEST(TokenizerTest, PatternListsAreIndexedWithoutChangingWhichLineWins) {
  // Lines of many shapes, so that each is found only under the bytes its second element allows.
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
  parser.TagPattern().SetText(
      "\\%d\r\n\\%D!\r\n\\%b\r\n\\%m%m\r\n\\%M\r\n\\%.x\r\n\\%cz\r\n\\%%\r\n\\%q\r\n!a\r\n\\a");
  parser.MetaPattern().SetText("%d\r\n%Mq\r\nb%b\r\n%c]\r\n%.%.%.");
  const struct {
    const char* input;
    std::vector<El> expected;
  } cases[] = {
      {"\\7", {{mtTag, 0, "\\7"}}},
      {"\\bc", {{mtTag, 0, "\\bc"}}},
      {"\\\x82\xa0", {{mtTag, 0, "\\\x82\xa0"}}},
      {"\\[x]", {{mtTag, 0, "\\[x]"}}},
      {"\\a", {{mtError, 0, "\\a"}}},
      {"\\]", {{mtError, 0, "\\]"}}},
      {"%5", {{mtMetaChar, 0, "%5"}}},
      {"%\x82\xa0q", {{mtMetaChar, 0, "%\x82\xa0q"}}},
      {"%b[1]", {{mtMetaChar, 0, "%b[1]"}}},
      {"%xy]", {{mtMetaChar, 0, "%xy]"}}},
      {"%]ab", {{mtMetaChar, 0, "%]ab"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.input));
    parser.SetInputString(c.input);
    EXPECT_EQ(Elements(parser), c.expected);
  }
  // Lines changed in place are seen at the next parse.
  parser.TagPattern().Add("\\]");
  parser.SetInputString("\\]");
  EXPECT_EQ(Elements(parser), (std::vector<El>{{mtTag, 0, "\\]"}}));
  parser.TagPattern().SetText("!]");
  parser.SetInputString("\\]");
  EXPECT_EQ(Elements(parser), (std::vector<El>{{mtError, 0, "\\]"}}));
}

// A hook answering from a script of replies, recording what it was given.
struct Reply {
  // Bytes claimed from the start of the script passed in. Zero or less claims nothing and leaves
  // the step to the pattern lines.
  std::int32_t len;
  TSsMarkUpType type;
  // Kept even when nothing is claimed: it then goes to the element that the pattern lines make at
  // that step, if they make one.
  std::string extra;
};

class HookTest : public ::testing::Test {
 protected:
  void Answer(std::vector<Reply> replies) {
    replies_ = std::move(replies);
    parser_.SetOnParse([this](ssp::classlib::TObject* sender, std::string_view script,
                              std::int32_t& len, TSsMarkUpType& type, std::string& extra) {
      EXPECT_EQ(sender, &parser_);
      EXPECT_EQ(len, 0);
      EXPECT_EQ(extra, "");
      scripts_.emplace_back(script);
      types_in_.push_back(type);
      if (calls_ < replies_.size()) {
        const Reply& r = replies_[calls_];
        len = r.len;
        type = r.type;
        extra = r.extra;
      }
      ++calls_;
    });
  }

  TSsParser parser_{nullptr, ssp::language::LeadBytesOfCodePage(932)};
  std::vector<Reply> replies_;
  std::size_t calls_ = 0;
  std::vector<std::string> scripts_;
  std::vector<TSsMarkUpType> types_in_;
};

TEST_F(HookTest, ClaimsTagsAndMetaCharactersAndSeesTheRestOfTheInput) {
  parser_.TagPattern().SetText("\\h");
  // The first reply claims three bytes at 1, so "c" at 4 returns to plain text until the next step
  // at 5. The last reply claims nothing: the line \h makes the tag at 13, and "kept" becomes its
  // extra text.
  Answer({{3, mtTag, "T"}, {2, mtError, "E"}, {4, mtMetaChar, "M"}, {0, mtString, "kept"}});
  parser_.SetInputString("x\\abc\\de%fghi\\h\\\\%");
  EXPECT_EQ(Elements(parser_), (std::vector<El>{{mtString, 0, "x"},
                                                {mtTag, 1, "\\ab", "T"},
                                                {mtString, 4, "c"},
                                                {mtError, 5, "\\d", "E"},
                                                {mtString, 7, "e"},
                                                {mtMetaChar, 8, "%fgh", "M"},
                                                {mtString, 12, "i"},
                                                {mtTag, 13, "\\h", "kept"},
                                                {mtString, 15, "\\\\%"}}));
  // Each script runs from the step to the end of the input. The escape pair at 15 makes no call;
  // the percent sign at 17 does and finds no reply left.
  EXPECT_EQ(scripts_, (std::vector<std::string>{"\\abc\\de%fghi\\h\\\\%", "\\de%fghi\\h\\\\%",
                                                "%fghi\\h\\\\%", "\\h\\\\%", "%"}));
  // The kind is carried from one call to the next within the parse.
  EXPECT_EQ(types_in_, (std::vector<TSsMarkUpType>{mtTag, mtTag, mtError, mtMetaChar, mtString}));
}

TEST_F(HookTest, LengthOneAtPercentLeavesItToTheMetaLines) {
  parser_.MetaPattern().SetText("ab");
  // A length of 1 at a percent sign does not make an element. "X" goes to the %ab found by the
  // meta line; %zz matches no line and stays text, so "Y" is dropped.
  Answer({{1, mtMetaChar, "X"}, {1, mtMetaChar, "Y"}});
  parser_.SetInputString("%ab%zz");
  EXPECT_EQ(Elements(parser_),
            (std::vector<El>{{mtMetaChar, 0, "%ab", "X"}, {mtString, 3, "%zz"}}));
}

// With a positive length, string and meta kinds are refused at a backslash, and tag and error
// kinds at a percent sign. With a length of zero or less the kind is not looked at.
TEST_F(HookTest, WrongKindWithPositiveLengthFails) {
  const struct {
    const char* input;
    Reply reply;
    bool fails;
  } cases[] = {
      {"\\h", {1, mtString, ""}, true},
      {"\\h", {2, mtMetaChar, ""}, true},
      {"%h", {2, mtTag, ""}, true},
      {"%h", {2, mtError, ""}, true},
      {"\\h", {0, mtString, ""}, false},
      {"%h", {-5, mtTag, ""}, false},
      {"\\h", {1, static_cast<TSsMarkUpType>(9), ""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.input << " len " << c.reply.len << " type " << int(c.reply.type));
    // Back to the start, so that this case's single reply goes to its first call.
    calls_ = 0;
    Answer({c.reply});
    if (c.fails) {
      try {
        // The leading "ab" is a pending run when the hook is called, so the count of 0 below shows
        // that a refused reply does not turn it into an element.
        parser_.SetInputString(std::string("ab") + c.input);
        ADD_FAILURE() << "no error";
      } catch (const ESsParserError& e) {
        EXPECT_EQ(e.Message(), kWrongElementType);
      }
      EXPECT_EQ(parser_.Count(), 0);
    } else {
      EXPECT_NO_THROW(parser_.SetInputString(c.input));
    }
  }
}

TEST_F(HookTest, LengthPastTheEndOfScriptEndsTheScan) {
  Answer({{1000, mtTag, ""}});
  parser_.SetInputString("ab\\cd");
  EXPECT_EQ(Elements(parser_), (std::vector<El>{{mtString, 0, "ab"}, {mtTag, 2, "\\cd"}}));

  // Script ends at a zero byte inside the input; the element's text stops there too, and the
  // scan goes on after the claimed length.
  calls_ = 0;
  Answer({{5, mtTag, ""}});
  parser_.SetInputString("\\a\0bcde"s);
  EXPECT_EQ(scripts_.back(), "\\a");
  // The claim covers bytes 0 to 4, zero byte included, so the scan resumes at 5 with "de", while
  // the tag's text has only the two bytes before the zero.
  EXPECT_EQ(Elements(parser_), (std::vector<El>{{mtTag, 0, "\\a"}, {mtString, 5, "de"}}));

  calls_ = 0;
  // The largest length the type can hold still yields just the three bytes that are left.
  Answer({{0x7FFFFFFF, mtMetaChar, ""}});
  parser_.SetInputString("%ab");
  EXPECT_EQ(Elements(parser_), (std::vector<El>{{mtMetaChar, 0, "%ab"}}));
}

TEST_F(HookTest, ExceptionFromTheHookPassesThrough) {
  parser_.SetOnParse([](ssp::classlib::TObject*, std::string_view, std::int32_t&, TSsMarkUpType&,
                        std::string&) { throw std::runtime_error("from hook"); });
  EXPECT_THROW(parser_.SetInputString("a\\b"), std::runtime_error);
  parser_.SetInputString("a\\\\b");  // escape pairs do not call the hook
  EXPECT_EQ(parser_.Count(), 1);
}

TEST_F(HookTest, HookThatWritesInputStringLeavesTheNewParsesElements) {
  parser_.TagPattern().SetText("\\h");
  bool nested = false;
  parser_.SetOnParse(
      [&](ssp::classlib::TObject*, std::string_view, std::int32_t&, TSsMarkUpType&, std::string&) {
        if (nested) return;
        nested = true;
        parser_.SetInputString("x\\hy");  // a longer script than the one being parsed
      });
  parser_.SetInputString("\\h");
  EXPECT_EQ(parser_.InputString(), "x\\hy");
  EXPECT_EQ(Elements(parser_),
            (std::vector<El>{{mtString, 0, "x"}, {mtTag, 1, "\\h"}, {mtString, 3, "y"}}));
}

// The hook sees the elements made before its step; one that clears them ends the parse, and
// nothing it made (its Extra included) is left pointing at what was cleared.
TEST_F(HookTest, HookReadsTheElementsSoFarAndMayClearThem) {
  std::vector<std::int32_t> counts;
  parser_.SetLeaveEscape(false);  // "\\\\" makes the pending text a rewritten one
  parser_.SetOnParse([&](ssp::classlib::TObject*, std::string_view, std::int32_t& len,
                         TSsMarkUpType&, std::string& extra) {
    counts.push_back(parser_.Count());
    if (counts.size() == 3) parser_.ClearMarkUps();
    len = 2;
    extra = "x";
  });
  parser_.SetInputString("ab\\\\\\\\c\\hd\\he\\hf");
  EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 2, 4}));
  EXPECT_EQ(parser_.Count(), 0);

  counts.clear();
  parser_.SetInputString("\\h\\h");
  EXPECT_EQ(Elements(parser_), (std::vector<El>{{mtTag, 0, "\\h", "x"}, {mtTag, 2, "\\h", "x"}}));
}

// script, moved in with room for the parse's zero bytes after it or without.
std::string Moved(const std::string& script, bool room) {
  std::string moved;
  // Reserved before the assignment, and handed on by move: a moved string keeps its buffer and so
  // its spare room, which a copy need not have.
  moved.reserve(script.size() + (room ? TSsParser::kRoomAfterInput : 0));
  moved = script;
  return moved;
}

// A script with room after it is read in place, with zero bytes after it while the parse runs;
// one without is read in a copy. Both give the same elements, and the hook, and every caller
// after the parse however it ended, see the script and nothing more.
TEST_F(HookTest, InputStringIsTheScriptDuringTheHookAndAfterEveryEnd) {
  const char kScript[] = "a\\h\\x%y\0z\\h";
  const std::string script(kScript, sizeof kScript - 1);
  std::vector<El> elements[2];
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "in place" : "copied");
    std::vector<std::string> seen;
    enum class End { kNone, kThrow, kClear };
    End end = End::kNone;
    parser_.TagPattern().SetText("\\h");
    parser_.SetOnParse([&](ssp::classlib::TObject*, std::string_view, std::int32_t&, TSsMarkUpType&,
                           std::string&) {
      seen.push_back(parser_.InputString());
      if (end == End::kThrow) throw std::runtime_error("from hook");
      if (end == End::kClear) parser_.ClearMarkUps();
    });
    parser_.SetInputString(Moved(script, room));
    EXPECT_EQ(parser_.InputString(), script);
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) EXPECT_EQ(s, script);
    elements[room] = Elements(parser_);
    EXPECT_EQ(elements[room].back().text, "%y");  // the scan ends at the zero byte

    end = End::kThrow;
    EXPECT_THROW(parser_.SetInputString(Moved(script, room)), std::runtime_error);
    EXPECT_EQ(parser_.InputString(), script);
    end = End::kClear;
    parser_.SetInputString(Moved(script, room));
    EXPECT_EQ(parser_.InputString(), script);

    parser_.SetOnParse({});
    parser_.TagPattern().SetText("h");  // a faulty line, raised at the first tag step
    EXPECT_THROW(parser_.SetInputString(Moved(script, room)), ESsParserError);
    EXPECT_EQ(parser_.InputString(), script);
  }
  EXPECT_EQ(elements[0], elements[1]);
}

TEST(TokenizerTest, InputTooLongForPositionsIsRefused) {
  // Parse refuses the text before it makes its working copy.
  TSsParser parser;
  std::string huge;
  try {
    huge.assign(TSsParser::kMaxInputLength + 1, 'a');
  } catch (const std::exception&) {  // bad_alloc, or length_error in a 32-bit process
    GTEST_SKIP() << "no room for a 2 GiB string";
  }
  // Moved, so that no second string of this size is needed. The text is one byte over the limit,
  // the shortest that is refused, and it is kept as the input string even so.
  EXPECT_THROW(parser.SetInputString(std::move(huge)), ESsParserError);
  EXPECT_EQ(parser.InputString().size(), TSsParser::kMaxInputLength + 1);
  EXPECT_EQ(parser.Count(), 0);
}

}  // namespace
