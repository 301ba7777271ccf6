// Checking a file's bytes from end to end: how its encoding is decided, every byte that is no
// character reported where it stands, zero bytes and UTF-16, and no encoding finding that keeps
// the other rules from running.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_file.h"
#include "code_pages.h"
#include "finding_places.h"

namespace {

using ssp::CheckSettings;
using ssp::EncodingChoice;
using ssp::ScriptCodePage;

struct Case {
  const char* name;
  std::string bytes;
  CheckSettings settings;
  std::vector<std::string> findings;  // "LINE:COLUMN rule"
};

std::vector<std::string> FindingsOf(const Case& c) {
  const ssp::FileCheck check = ssp::CheckFileBytes(c.bytes, c.settings, [](std::string_view cp932) {
    return ssp::test_support::BuiltinSetElements<ssp::Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
  });
  std::vector<std::string> found;
  for (const ssp::Finding& f : check.findings)
    found.push_back(ssp::test_support::LineColumn(check.source, f) + " " +
                    std::string(ssp::RuleName(f.rule)));
  return found;
}

const CheckSettings kAuto{};
const CheckSettings kForCp932{.script_code_page = ScriptCodePage::kCodePage932, .switches = {}};
const CheckSettings kReadAsCp932{.input_encoding = EncodingChoice::kCp932,
                                 .script_code_page = ScriptCodePage::kSameAsFile,
                                 .switches = {}};

TEST(CheckFileTest, EveryRuleRunsWhateverTheEncodingFindings) {
  const Case kCases[] = {
      // UTF-8 with characters that code page 932 lacks (simplified Chinese, an emoji): meant for
      // UTF-8 they are text, and the script's own findings are all there.
      {"utf-8 ghost",
       "\xe8\xbf\x99\xe6\x98\xaf\\y\xf0\x9f\x98\x80\\s[0]%foo\\e",
       kAuto,
       {"1:3 unknown-tag", "1:11 unknown-meta"}},
      {"utf-8 meant for cp932",
       "\xe8\xbf\x99\\y\xf0\x9f\x98\x80",
       kForCp932,
       {"1:1 encoding", "1:2 unknown-tag", "1:4 encoding"}},
      // Valid UTF-8 but for one byte: UTF-8 with an encoding error there, and the backslashes
      // after the double-byte-looking characters are still tags.
      {"utf-8 with a stray byte",
       "\xe3\x81\x93\\y\\s[0]\xe3\x81\xa7\xe3\x81\x99\\e\n\xff\n",
       kAuto,
       {"1:2 unknown-tag", "2:1 encoding"}},
      // 価格¥100 \y %foo: the yen sign has no safe code page 932 form, and the rest is checked.
      {"yen sign",
       "\xe4\xbe\xa1\xe6\xa0\xbc\xc2\xa5"
       "100 \\y %foo",
       kForCp932,
       {"1:3 encoding", "1:8 unknown-tag", "1:11 unknown-meta"}},
      // Code page 932 that is no character: unassigned pairs, bytes that begin none, a lead
      // byte cut off by the end, and one that swallows a backslash.
      {"unassigned pair", "a\x85\x40\\y", kReadAsCp932, {"1:2 encoding", "1:3 unknown-tag"}},
      {"bytes that are no character",
       "\xa0"
       "a\xfd",
       kReadAsCp932,
       {"1:1 encoding", "1:3 encoding"}},
      {"lead byte at the end", "\\h\x82", kReadAsCp932, {"1:3 encoding"}},
      {"lead byte before a backslash", "\x82\\y", kReadAsCp932, {"1:1 encoding"}},
      {"valid double-byte characters", "\x83\x5c\x95\x5c\\h", kReadAsCp932, {}},
      // A zero byte is a finding, and the script on both sides of it is checked.
      {"zero byte",
       std::string("\\y\0\\k", 5),
       kAuto,
       {"1:1 unknown-tag", "1:3 zero-byte", "1:4 unknown-tag"}},
      {"utf-16", std::string("\xff\xfe\\\0y\0", 6), kAuto, {"1:1 encoding"}},
      {"utf-16 without a mark", std::string("\0\\\0y\0a", 6), kAuto, {"1:1 encoding"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(FindingsOf(c), c.findings) << c.name;
}

TEST(CheckFileTest, MessagesNameWhatIsWrongOnOneLine) {
  const auto messages = [](const std::string& bytes, const CheckSettings& settings) {
    std::vector<std::string> found;
    for (const ssp::Finding& f : ssp::CheckFileBytes(bytes, settings, [](std::string_view cp932) {
                                   return ssp::test_support::BuiltinSetElements<ssp::Element>(
                                       std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
                                 }).findings)
      found.push_back(f.message);
    return found;
  };
  EXPECT_EQ(messages("\x82\\y", kReadAsCp932),
            std::vector<std::string>{"the byte 0x82 begins a double-byte character, so the "
                                     "backslash after it is taken as its second byte; remove the "
                                     "byte or write a character there"});
  EXPECT_EQ(messages("\x85\x40", kReadAsCp932).front(),
            "the bytes 0x85 0x40 are no code page 932 character");
  // A backslash before a line end: the line end is escaped, never written raw.
  EXPECT_EQ(messages("\\y\\\r\n", kAuto).back().find_first_of("\r\n"), std::string::npos);
  // Mostly invalid: the first finding says which encoding to try.
  const CheckSettings read_as_utf8{.input_encoding = EncodingChoice::kUtf8,
                                   .script_code_page = ScriptCodePage::kSameAsFile,
                                   .switches = {}};
  const std::vector<std::string> cp932_as_utf8 = messages("\x82\xb1\x82\xea", read_as_utf8);
  ASSERT_EQ(cp932_as_utf8.size(), 4u);
  EXPECT_NE(cp932_as_utf8.front().find("--input-encoding cp932"), std::string::npos);
  EXPECT_EQ(cp932_as_utf8.back().find("--input-encoding"), std::string::npos);
}

TEST(CheckFileTest, AutoDecidesOnTheEvidence) {
  const struct {
    const char* bytes;
    ssp::Encoding encoding;
  } kCases[] = {
      {"\xe3\x81\x93\\y\xff", ssp::Encoding::kUtf8},    // UTF-8 but for one byte
      {"\xe3\x81\x93\xff\xfe", ssp::Encoding::kCp932},  // as many stray bytes as not
      {"\x82\xb1\x82\xea\\y", ssp::Encoding::kCp932},
      {"\xe3\x81\x82\x82\xa0\x82\xa0", ssp::Encoding::kCp932},  // one sequence by chance
  };
  for (const auto& c : kCases) EXPECT_EQ(ssp::DetectEncoding(c.bytes), c.encoding) << c.bytes;
}

}  // namespace

// Under a limit the check gives exactly the first findings, in file order, of the rules shown:
// also where a section left open at the start is found only at the end, an encoding finding
// stands among the script's, or a rule that is not shown comes first.
// One rule for one problem: each input holds one kind of mistake, every finding it gives is of
// that rule whether the tag list takes the tag or not, and with the rule off none is left.
TEST(CheckFileTest, EachKindOfProblemIsOneRuleThatTurnsItOff) {
  const ssp::ElementsOf elements_of = [](std::string_view cp932) {
    return ssp::test_support::BuiltinSetElements<ssp::Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
  };
  struct RuleCase {
    const char* rule;
    std::vector<std::string> inputs;  // UTF-8 unless code page 932 is the only reading
  };
  const RuleCase kCases[] = {
      {"unknown-tag", {"\\y", "\\\xe7\x9c\x9f\xe7\x83\xad", "a\\\xc3\xa9", "\\\x82\xa0"}},
      {"tag-shape",
       {"\\s[]", "\\w[500]", "\\s", "\\q[Yes]", "\\![quicksession,true]", "\\f[bold,ture]"}},
      {"unclosed-parameter", {"\\s[0", "\\_w[800", "\\x[noclear", "\\q[a,b", "\\![raise,OnX\n"}},
      {"empty-choice", {"\\q[label,]", "\\q0[][\xe2\x97\x87\xe6\xac\xa1\xe9\xa1\xb5]"}},
      {"unknown-command", {"\\![Abrir,calendar]", "\\![set,zzzzzz,1]"}},
      {"one-digit", {"\\s10", "\\w10", "\\s1234", "\\p12"}},
      {"fullwidth-character",
       {"\xef\xbc\x85username", "\\_w[\xef\xbc\x95\xef\xbc\x90\xef\xbc\x90]", "\\s[\xef\xbc\x95]",
        "\\w\xef\xbc\x95", "\\q[\xe3\x81\xaf\xe3\x81\x84\xef\xbc\x8cOnYes]",
        "\x81\x93username\\s[\x82\x54]\\w\x82\x54\\q[\x82\xcd\x81\x43OnYes]"}},
      {"fullwidth-backslash", {"\xef\xbc\xbcn", "\xef\xbf\xa5w5"}},
      {"missing-bracket", {"\\s[0\xe3\x81\x82\\w9\\s[5]\xe3\x81\x82"}},
      {"unknown-meta", {"%usernme"}},
      {"open-section", {"\\_?abc", "\\_a[OnX]abc"}},
      {"zero-byte", {std::string("a\0b", 3)}},
      {"encoding", {"a\xa0"}},
  };
  for (const RuleCase& c : kCases) {
    for (const std::string& input : c.inputs) {
      SCOPED_TRACE(std::string(c.rule) + " " + input);
      const std::vector<ssp::Finding> all = ssp::CheckFileBytes(input, kAuto, elements_of).findings;
      ASSERT_FALSE(all.empty());
      for (const ssp::Finding& f : all) EXPECT_EQ(ssp::RuleName(f.rule), c.rule) << f.message;
      ssp::RuleSet others = ssp::RuleSet::All();
      others.Remove(*ssp::RuleNamed(c.rule));
      const ssp::FindingLimit off{0, others};
      EXPECT_TRUE(ssp::CheckFileBytes(input, kAuto, elements_of, off).findings.empty());
    }
  }
  // Every rule of a script has its row (the pattern rules, the dialects' own (YAYA's and
  // Satori's), the shells' and the ghost's events have suites of their own).
  const std::string_view kShellRules[] = {"unknown-surface", "unknown-animation",
                                          "unknown-bind-part", "unknown-shell", "unknown-event"};
  for (const ssp::Rule& rule : ssp::Rules()) {
    const std::string_view name = rule.name;
    if (name.starts_with("pattern-") || name.starts_with("surfaces-") ||
        name == "verbatim-expression" || name == "choice-label" || name == "unclosed-call" ||
        std::find(std::begin(kShellRules), std::end(kShellRules), name) != std::end(kShellRules))
      continue;
    EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const RuleCase& c) {
      return name == c.rule;
    })) << name;
  }
}

TEST(CheckFileTest, ALimitKeepsExactlyTheFirstFindingsShown) {
  const ssp::ElementsOf elements_of = [](std::string_view cp932) {
    return ssp::test_support::BuiltinSetElements<ssp::Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
  };
  const char* const kScripts[] = {
      "\\_a[x]\\y%xyz\\k\\s[0\\e\\y",
      "\\y\xf0\x9f\x98\x80\\k\\y\\_a[1]\\y\xf0\x9f\x98\x80%abc\\_w[5x\\e",
      "%abc%abc\\y\\y\\_q\\k",
  };
  ssp::RuleSet no_metas = ssp::RuleSet::All();
  no_metas.Remove(ssp::RuleId::kUnknownMeta);
  const ssp::RuleSet kShown[] = {ssp::RuleSet::All(), no_metas};
  for (const char* script : kScripts)
    for (const auto& shown : kShown) {
      const ssp::FindingLimit all{0, shown};
      const std::vector<ssp::Finding> every =
          ssp::CheckFileBytes(script, kForCp932, elements_of, all).findings;
      ASSERT_GE(every.size(), 3u) << script;
      for (std::size_t max = 1; max <= every.size() + 1; ++max) {
        SCOPED_TRACE(std::string(script) + " max " + std::to_string(max));
        const std::vector<ssp::Finding> cut =
            ssp::CheckFileBytes(script, kForCp932, elements_of, {max, shown}).findings;
        ASSERT_EQ(cut.size(), std::min(max, every.size()));
        for (std::size_t i = 0; i < cut.size(); ++i) {
          EXPECT_EQ(cut[i].offset, every[i].offset);
          EXPECT_EQ(cut[i].rule, every[i].rule);
          EXPECT_EQ(cut[i].message, every[i].message);
        }
      }
    }
}

namespace {

// A document that the caller keeps is lent to the check: the findings are those of a check of
// a copy, and the bytes come back as they were, also when the parse raises.
TEST(CheckFileTest, LentBytesComeBackAndAreCheckedAsACopyIs) {
  const auto engine = [](std::string_view cp932) {
    return ssp::test_support::BuiltinSetElements<ssp::Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
  };
  const ssp::ScriptElementsOf lean = [&](std::string_view cp932) {
    return ssp::ScriptElements::From(cp932, engine(cp932));
  };
  const std::string kFiles[] = {
      "\xe8\xbf\x99\\y\xf0\x9f\x98\x80\\s[0]%foo\\e",  // UTF-8
      "\xef\xbb\xbf\\h\\_w[5x\r\n\\y\x82\xa0",         // a byte order mark, a stray byte
      std::string("\\h\0\\y\\e", 6),                   // a zero byte
      std::string("\xff\xfe\\\0h\0", 6),               // UTF-16
      "\x95\x5c\\y\x83\x5c%username\\_q\\k",           // code page 932
  };
  for (const std::string& file : kFiles) {
    SCOPED_TRACE(testing::PrintToString(file));
    const std::vector<ssp::Finding> copied = ssp::CheckFileBytes(file, kAuto, engine).findings;
    std::string lent = file;
    const ssp::FileCheck check = ssp::CheckLentBytes(lent, kAuto, lean);
    EXPECT_EQ(lent, file);
    ASSERT_EQ(check.findings.size(), copied.size());
    for (std::size_t i = 0; i < copied.size(); ++i) {
      EXPECT_EQ(check.findings[i].rule, copied[i].rule);
      EXPECT_EQ(check.findings[i].offset, copied[i].offset);
      EXPECT_EQ(check.findings[i].message, copied[i].message);
    }
    const ssp::ScriptElementsOf raising = [](std::string_view) -> ssp::ScriptElements {
      throw std::runtime_error("a faulty pattern line");
    };
    if (ssp::Utf16Form(file)) continue;  // not parsed at all
    EXPECT_THROW(ssp::CheckLentBytes(lent, kAuto, raising), std::runtime_error);
    EXPECT_EQ(lent, file);
  }
}

}  // namespace
