// The checker's rules on the scripts of the fixture ghost: every planted mistake found where it
// is written in the dictionary, and nothing that YAYA computes or that is data reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "finding_places.h"
#include "yaya.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

TEST(YayaCheck, FindsThePlantedMistakesWhereTheyAreWritten) {
  const fs::path master = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master";
  const auto ghost = ssp::dialects::yaya::DiscoverGhost(master);
  ASSERT_TRUE(ghost);
  std::vector<ssp::dialects::Dictionary> dictionaries;
  for (const auto& f : ghost->loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
      ssp::dialects::yaya::YayaDialect(), dictionaries, {}, [](std::string_view cp932) {
        return ssp::test_support::BuiltinSetElements<ssp::Element>(
            std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
      });
  std::vector<std::string> found;
  for (std::size_t k = 0; k < checks.size(); ++k)
    for (const ssp::Finding& f : checks[k].findings)
      found.push_back(fs::relative(ghost->loaded[k].path, master).generic_string() + ":" +
                      ssp::test_support::LineColumn(checks[k].source, f) + " " +
                      std::string(ssp::RuleName(f.rule)) + " " + f.text);
  // planted.dic also holds a link built with +, %(...) in a tag's brackets and after a backslash,
  // the ghost's %username, text and file functions' arguments, and a '...' literal handed to
  // EVAL: none of them is reported.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "talk/planted.dic:4:13 unknown-tag \\y",
                       "talk/planted.dic:5:8 tag-shape ",  // \s[] has an empty parameter
                       "talk/planted.dic:6:5 open-section \\_a[OnLink]",
                       "talk/planted.dic:11:24 unknown-meta %selfnam",
                       "talk/planted.dic:12:6 unknown-tag \\y",  // after a macro's text
                       "talk/planted.dic:14:6 unknown-tag \\y",  // on a continued line
                       "talk/planted.dic:17:4 unclosed-parameter [Yes,OnYes",  // in a here-document
                       "talk/planted.dic:19:5 verbatim-expression %(username)",  // in '...'
                   }));
}

// The findings of one UTF-8 dictionary, as "LINE:COLUMN RULE TEXT", and their messages.
struct Found {
  std::vector<std::string> at;
  std::vector<std::string> messages;
};
Found FindingsIn(std::string_view dictionary) {
  const ssp::dialects::Dictionary d{"d.dic", std::string(dictionary),
                                    ssp::dialects::TextEncoding::kUtf8};
  const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
      ssp::dialects::yaya::YayaDialect(), {&d, 1}, {}, [](std::string_view cp932) {
        return ssp::test_support::BuiltinSetElements<ssp::Element>(
            std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
      });
  Found found;
  for (const ssp::Finding& f : checks.front().findings) {
    found.at.push_back(ssp::test_support::LineColumn(checks.front().source, f) + " " +
                       std::string(ssp::RuleName(f.rule)) + " " + f.text);
    found.messages.push_back(f.message);
  }
  return found;
}

// Mistakes beside a literal left open or continued across a blank line, in an output array,
// and in sections whose tags hold or meet a computed value: each found where it is written.
TEST(YayaCheck, FindsMistakesAroundBrokenAndComputedText) {
  struct Case {
    const char* what;
    const char* dictionary;
    std::vector<std::string> found;
  };
  const Case kCases[] = {
      {"after a literal left open, whose rest holds an unclosed \"[\" and a \"//\"",
       "F\n{\n\t\"\\0a\n\t\\q[b,http://x] c\"\n\t\"\\0\\y\"\n}\nG\n{\n\t\"\\0\\y\"\n}\n",
       {"5:5 unknown-tag \\y", "9:5 unknown-tag \\y"}},
      {"after code whose bracket is never closed on its line",
       "F\n{\n\t_x = _a[1\n\t_y = FOO(2, 3\n\t\"\\0\\y\"\n}\nG\n{\n\t\"\\0\\y\"\n}\n",
       {"5:5 unknown-tag \\y", "9:5 unknown-tag \\y"}},
      {"in a literal continued across a blank line, after a \"//\"",
       "F\n{\n\t\"\\0a /\n\n\thttp://x \\y\"\n}\n",
       {"5:11 unknown-tag \\y"}},
      {"in the literals of an output array",
       "F\n{\n\t(\"\\0\\y\", '\\0\\_a[x]')[_i]\n}\n",
       {"3:6 unknown-tag \\y", "3:14 open-section \\_a[x]"}},
      {"an anchor open after a choice whose parameter is computed",
       "F\n{\n\t\"\\__q[%(x)]go\\__q \\_a[OnA]link\"\n}\n",
       {"3:20 open-section \\_a[OnA]"}},
      {"both sections open, the first with a computed parameter",
       "F\n{\n\t\"\\__q[%(x)]go \\_a[OnA]link\"\n}\n",
       {"3:3 open-section \\__q[%(x)]", "3:16 open-section \\_a[OnA]"}},
      {"a section open with a computed value right after its tag",
       "F\n{\n\t\"\\_a[OnA]%(x)\"\n}\n",
       {"3:3 open-section \\_a[OnA]"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindingsIn(c.dictionary).at, c.found);
  }
  // A message quotes the dictionary's text, not the placeholder that the checker saw.
  EXPECT_EQ(FindingsIn("F\n{\n\t\"\\_a[%(x)]\"\n}\n").messages,
            (std::vector<std::string>{
                "\\_a[%(x)] opens a section that is not closed by the end of the script"}));
}

// Our three test ghosts hold paths, URLs, regular expressions, SAORI calls and helpers used as
// data beside dialogue with planted mistakes: only the mistakes are found, each with its severity.
TEST(YayaCheck, FindsOnlyTheMistakesBesideData) {
  struct GhostCase {
    const char* ghost;
    std::vector<std::string> found;  // "FILE:LINE:COLUMN SEVERITY RULE"
  };
  const GhostCase kGhosts[] = {
      {"ghost_en",
       {"dic/talk.dic:4:20 error unknown-tag", "dic/talk.dic:16:27 warning open-section",
        "dic/talk.dic:17:32 error tag-shape", "dic/talk.dic:20:27 error unknown-tag"}},
      {"ghost_ja",  // code page 932
       {"dic/aisatsu.dic:4:13 error unknown-tag", "dic/aisatsu.dic:15:24 error tag-shape",
        "dic/aisatsu.dic:16:10 warning open-section", "dic/aisatsu.dic:17:14 error tag-shape"}},
      {"ghost_zh",  // a path inside dialogue is a mistake too
       {"dic/talk.dic:4:12 error unknown-tag", "dic/talk.dic:9:22 error tag-shape",
        "dic/talk.dic:10:12 warning open-section", "dic/talk.dic:11:13 error tag-shape",
        "dic/talk.dic:13:12 error unknown-tag"}},
  };
  for (const GhostCase& c : kGhosts) {
    SCOPED_TRACE(c.ghost);
    const fs::path master =
        fs::path(SSP_YAYA_FIXTURES).parent_path() / "yaya_data" / c.ghost / "master";
    const auto ghost = ssp::dialects::yaya::DiscoverGhost(master);
    ASSERT_TRUE(ghost);
    std::vector<ssp::dialects::Dictionary> dictionaries;
    for (const auto& f : ghost->loaded)
      dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
    const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
        ssp::dialects::yaya::YayaDialect(), dictionaries, {}, [](std::string_view cp932) {
          return ssp::test_support::BuiltinSetElements<ssp::Element>(
              std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
        });
    std::vector<std::string> found;
    for (std::size_t k = 0; k < checks.size(); ++k)
      for (const ssp::Finding& f : checks[k].findings)
        found.push_back(fs::relative(ghost->loaded[k].path, master).generic_string() + ":" +
                        ssp::test_support::LineColumn(checks[k].source, f) + " " +
                        (f.severity == ssp::Severity::kError ? "error " : "warning ") +
                        std::string(ssp::RuleName(f.rule)));
    EXPECT_EQ(found, c.found);
  }
}

// A literal that may be data is checked as a script only as a warning, which says why, and
// offers no edit that would change the data.
TEST(YayaCheck, FindingsOfALiteralInDoubtAreWarnings) {
  const ssp::dialects::Dictionary d{"d.dic", "OnX\n{\n\tline = 'Hello\\y'\n}\n",
                                    ssp::dialects::TextEncoding::kUtf8};
  const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
      ssp::dialects::yaya::YayaDialect(), {&d, 1}, {}, [](std::string_view cp932) {
        return ssp::test_support::BuiltinSetElements<ssp::Element>(
            std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
      });
  ASSERT_EQ(checks.front().findings.size(), 1u);
  const ssp::Finding& f = checks.front().findings.front();
  EXPECT_EQ(f.severity, ssp::Severity::kWarning);
  EXPECT_NE(f.message.find("may be data: it is assigned to a variable"), std::string::npos)
      << f.message;
  EXPECT_FALSE(f.edit);
}

// The edits that findings in a dictionary carry: only those wholly inside one literal's text,
// moved to the dictionary's bytes; "" where none is offered.
TEST(YayaCheck, OffersEditsOnlyInsideALiteral) {
  struct Case {
    const char* dictionary;
    const char* edits;  // "OFFSET+REPLACEMENT" of each finding's edit, in order
  };
  const Case kCases[] = {
      {"F\n{\n\t\"\\0\\y\"\n}\n", "8+\\"},            // \y escaped where it is written
      {"#define Q a\\y\nF\n{\n\t\"\\0Q\"\n}\n", ""},  // inside a macro's text
      {"F\n{\n\t\"\\0\" + \"a\\y\"\n}\n", "14+\\"},   // inside the second piece
      {"F\n{\n\t\"\\0\" + \"\\y\"\n}\n", ""},         // at the join of two pieces
      {"F\n{\n\t\"a\"\"\\y\"\n}\n", ""},              // after a doubled quote
      {"F\n{\n\t\"\\_w[500x\\e\"\n}\n", "13+]"},      // a "]" after the number
      {"F\n{\n\t\"\\_w[500\"\n}\n", ""},              // at the script's end: the quote may follow
      {"F\n{\n\t\"\\0\" + _x + \"\\y\"\n}\n", ""},    // after a value
      {"F\n{\n\t\"\\0a /\n\t  \\y\"\n}\n", ""},       // at the start of a continued line
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dictionary);
    const ssp::dialects::Dictionary d{"d.dic", c.dictionary, ssp::dialects::TextEncoding::kUtf8};
    const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
        ssp::dialects::yaya::YayaDialect(), {&d, 1}, {}, [](std::string_view cp932) {
          return ssp::test_support::BuiltinSetElements<ssp::Element>(
              std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
        });
    std::string edits;
    for (const ssp::Finding& f : checks.front().findings)
      if (f.edit) edits += std::to_string(f.edit->offset) + "+" + f.edit->replacement;
    EXPECT_EQ(edits, c.edits);
    ASSERT_FALSE(checks.front().findings.empty());
  }
}

}  // namespace
