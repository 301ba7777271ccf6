// The Aosora reader: which texts of a source file reach the baseware as scripts, with a
// placeholder for every value computed at run time; its ghost's files from ghost.asproj; the
// talks and functions it defines; and the checker on the fixture ghost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "aosora.h"
#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "file_tree.h"
#include "finding_places.h"

namespace {

namespace fs = std::filesystem;
using ssp::dialects::Dictionary;
using ssp::dialects::Script;
using ssp::dialects::TextEncoding;

// A script's text with each placeholder shown as "{}", and "?" before one in doubt.
std::string Shown(const Script& s) {
  // An empty doubt string means the reader is sure. The mark goes before the whole text, so one
  // string comparison covers text and doubt alike.
  std::string out = s.doubt.empty() ? "" : "?";
  const std::string_view text = s.text, placeholder = ssp::dialects::kUtf8Placeholder;
  for (std::size_t i = 0; i < text.size();) {
    // compare stops at the end of text, so a rest shorter than the placeholder differs and is
    // copied byte by byte.
    if (text.compare(i, placeholder.size(), placeholder) == 0) {
      out += "{}";
      i += placeholder.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Reads source as the only dictionary and returns its scripts in Shown's form, in the reader's
// order. On the way it checks that origin has one entry for each byte of text and that each entry
// is an offset inside source. These are EXPECT checks because ASSERT_* can only stand in a
// function returning void.
std::vector<std::string> ScriptsOf(const std::string& source) {
  const Dictionary d{"a.as", source, TextEncoding::kUtf8};
  std::vector<std::string> shown;
  for (const Script& s : ssp::dialects::aosora::ReadScripts({&d, 1})) {
    EXPECT_EQ(s.origin.size(), s.text.size());
    for (const std::uint32_t at : s.origin) EXPECT_LT(at, source.size());
    shown.push_back(Shown(s));
  }
  return shown;
}

TEST(AosoraReader, TalksAreDialogueAndCodeIsJudgedByWhereItsValueGoes) {
  // An empty scripts list demands that no literal of the source is reported, as for text that is
  // only compared, searched or replaced.
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> scripts;
  };
  const Case kCases[] = {
      {"a talk's lines, indentation dropped, speaker switches as scope tags",
       "talk OnBoot {\n\t0:\\s[5]Hi.\n\t1:\\s[10]Yo.\n\t2:Third.\n}\n",
       {"\\0\\s[5]Hi.\n\\1\\s[10]Yo.\n\\p[2]Third.\n"}},
      {"the brace on the next line, a condition, and a nameless talk",
       "talk X if (a == \"\\y\")\n{\n\tA\n}\ntalk {\n\tB\n}\n",
       {"A\n", "B\n"}},
      {"values, also inside tag brackets and numbers; a tag built at run time",
       "talk T {\n\t\\s[{face}13]{Name()}\\C\\{scope}\\e\n}\n",
       {"\\s[{}13]{}\\C{}\\e\n"}},
      {"jumps and comments are left out, %{...} is code; // inside a word is text",
       "talk T {\n\t>Other : x == 1\n\t// \\y\n\tA /* \\y */B\n\t%{ local n = \"\\y\"; }\n"
       "\t\\![open,browser,https://x.org/]\n}\n",
       {"\n\nA B\n\n\\![open,browser,https://x.org/]\n", "?\\y"}},
      {"quotes in prose are text", "talk T {\n\tIt's \"fine\".\n}\n", {"It's \"fine\".\n"}},
      {"an event's return, joined across + with calls as values; what it calls returns output",
       "function OnBoot {\n\treturn \"\\0\\s[0]\" + Part() + \"\\e\";\n}\n"
       "function Part {\n\treturn \"Hi \\w9\";\n}\n",
       {"\\0\\s[0]{}\\e", "Hi \\w9"}},
      {"a function that a talk embeds, and the elements of Random.Select",
       "talk T {\n\t{Mood()}\n}\nfunction Mood {\n\treturn Random.Select([\"a\", \"b\"]);\n}\n",
       {"{}\n", "a", "b"}},
      {"TalkBuilder settings are output; the talk timer's function too",
       "function OnAosoraLoad {\n\tTalkBuilder.Default.Head = \"\\0\";\n"
       "\tTalkTimer.RandomTalk = Pick;\n}\nfunction Pick {\n\treturn \"x\";\n}\n",
       {"\\0", "x"}},
      {"compared, searched, replaced or indexed: data",
       "function OnX(t) {\n\tif (t == \"\\y\") { return 1; }\n\tt = t.Replace(\"\\s[0]\", "
       "\"\\s[1]\");\n\tlocal v = Save.Data[\"\\y\"];\n\tlocal u = t.Contains(\"\\y\");\n}\n",
       {}},
      {"a literal whose use is not shown: by its shape, in doubt when it holds no tag",
       "function F {\n\tlocal a = \"\\s[5]x\";\n\tlocal b = \"plain \\y\";\n"
       "\tlocal c = \"C:\\new\\folder\\\";\n\treturn \"value\";\n}\n",
       {"\\s[5]x", "?plain \\y", "?value"}},
      {"back-quoted strings hold quotes and values; a value's own literals go where it goes",
       "function OnX {\n\treturn `\\_a[{id},\"{label}\"]{x ? \"\\s[1]\" : \"y\"}\\_a`;\n}\n",
       {"\\_a[{},\"{}\"]{}\\_a", "\\s[1]", "y"}},
      {"an unclosed \"...\" ends at its line; code goes on after it",
       "function OnX {\n\tlocal a = \"open\n\treturn \"\\e\";\n}\n",
       {"?open", "\\e"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Whole lists are compared, so an extra script, a missing one or another order fails too.
    EXPECT_EQ(ScriptsOf(c.source), c.scripts) << c.source;
  }
}

// Hostile shapes read to their end without a crash; what stays open is closed by the end.
TEST(AosoraReader, UnclosedShapesEndAtTheFileEnd) {
  // Some of these stop inside a construct, one only closes what was never opened, and the last two
  // nest 1000 deep, which would cost a reader one call level per bracket if it recursed. In the
  // last, the second run of brackets lies behind an unclosed quote.
  const std::string kSources[] = {
      "talk T {\n\tA {",
      "talk T {\n\t%{ \"",
      "function F { return `{{{",
      "talk T if (((( {",
      "}}}}))))]]]]",
      "talk",
      "function",
      "talk T {\\",
      std::string(1000, '{'),
      std::string(1000, '(') + "\"" + std::string(1000, '['),
  };
  for (const std::string& s : kSources) {
    SCOPED_TRACE(s.substr(0, 40));
    // The result is dropped: the call has to return, and the origin checks in ScriptsOf still
    // apply to whatever was read.
    ScriptsOf(s);
  }
}

TEST(AosoraReader, OwnCommandWordsComeFromSearchedLiterals) {
  // The code searches for \![mark] and \![other,x], so mark and other are the ghost's own words,
  // the second taken without its argument. The talk also writes \![also], which no code looks for,
  // so it must not be in the list.
  const Dictionary d{"a.as",
                     "function F(t) {\n\treturn t.Replace(\"\\![mark]\", \"\").Contains("
                     "\"\\![other,x]\");\n}\ntalk T {\n\t\\![mark]\\![also]\n}\n",
                     TextEncoding::kUtf8};
  const std::vector<Script> scripts = ssp::dialects::aosora::ReadScripts({&d, 1});
  // front() on an empty vector is undefined, and own_commands is dereferenced below, so both
  // checks must end the test when they fail.
  ASSERT_FALSE(scripts.empty());
  ASSERT_TRUE(scripts.front().own_commands);
  EXPECT_EQ(*scripts.front().own_commands, (std::vector<std::string>{"mark", "other"}));
}

TEST(AosoraReader, DefinitionsWithTheirLines) {
  const Dictionary d[] = {
      {"a.as", "// head\ntalk OnBoot {\n\tx\n}\n  function Helper(a) {\n}\ntalk {\n}\n",
       TextEncoding::kUtf8},
      {"b.as", "talk RandomTalk if (x) {\n\t{f()}\n}\n", TextEncoding::kUtf8},
  };
  // Each entry reads path:line:column, kind and name. The column counts from 1 and points at the
  // name: in "  function Helper" two spaces, eight letters and a space put it at 12. A nameless
  // talk has only its keyword to point at, hence column 1 and nothing after "talk ".
  std::vector<std::string> found;
  for (const auto& def : ssp::dialects::aosora::Definitions(d))
    found.push_back(
        std::string(d[def.dictionary].path) + ":" + std::to_string(def.line) + ":" +
        std::to_string(def.column) +
        (def.kind == ssp::dialects::aosora::Definition::Kind::kTalk ? " talk " : " function ") +
        def.name);
  EXPECT_EQ(found, (std::vector<std::string>{"a.as:2:6 talk OnBoot", "a.as:5:12 function Helper",
                                             "a.as:7:1 talk ", "b.as:1:6 talk RandomTalk"}));
}

TEST(AosoraGhost, DiscoversTheFilesThatTheProjectLists) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // below ghost/master
    bool ghost;
    std::vector<std::string> loaded, not_loaded;
    std::size_t problems;
  };
  // In the first case the files load in the project's order, main.as before dic/talk.as, and under
  // the names the tree gives them, not the project's spelling. old.as exists but is not listed, so
  // it is not loaded. The absent missing.as and the line debug,0 together count as one problem.
  const Case kCases[] = {
      {"its descript names aosora.dll, the project in another case",
       {{"descript.txt", "shiori,aosora.dll\n"},
        {"GHOST.asproj", "// files\nmain.as\nDic/Talk.as\nmissing.as\ndebug,0\n"},
        {"main.as", ""},
        {"dic/talk.as", ""},
        {"old.as", ""}},
       true,
       {"ghost/master/main.as", "ghost/master/dic/talk.as"},
       {"ghost/master/old.as"},
       1},
      {"a project beside a shiori it does not know",
       {{"descript.txt", "shiori,shiori.dll\n"}, {"ghost.asproj", "a.as\n"}, {"a.as", ""}},
       true,
       {"ghost/master/a.as"},
       {},
       0},
      {"aosora.dll without a project: a problem",
       {{"descript.txt", "shiori,aosora.dll\n"}},
       true,
       {},
       {},
       1},
      {"another SHIORI",
       {{"descript.txt", "shiori,yaya.dll\n"}, {"ghost.asproj", "a.as\n"}},
       false,
       {},
       {},
       0},
      {"no SHIORI and no project", {{"descript.txt", "name,x\n"}}, false, {}, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : c.files) files["ghost/master/" + path] = bytes;
    // files, tree and lookup are declared in this order so that each outlives the one built from
    // it.
    const ssp::ghost::MapTree tree(files);
    ssp::ghost::Lookup lookup(tree);
    const auto ghost = ssp::dialects::aosora::DiscoverGhost(lookup, "");
    // A wrong answer ends the test here, before ghost is dereferenced; an expected absence just
    // moves on to the next case.
    ASSERT_EQ(ghost.has_value(), c.ghost);
    if (!ghost) continue;
    std::vector<std::string> loaded, not_loaded;
    for (const auto& f : ghost->loaded) loaded.push_back(f.path.generic_string());
    for (const auto& f : ghost->not_loaded) not_loaded.push_back(f.generic_string());
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(not_loaded, c.not_loaded);
    EXPECT_EQ(ghost->problems.size(), c.problems);
  }
}

// Binary mode keeps CR LF as it is on disk, which the origins and columns depend on. A file that
// cannot be opened gives an empty string and no error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// The checker on the fixture ghost: each planted mistake where it is written, and nothing that
// Aosora computes, that is data, or that the ghost's code marks as its own.
TEST(AosoraCheck, FindsThePlantedMistakesWhereTheyAreWritten) {
  const fs::path master = fs::path(SSP_AOSORA_FIXTURES) / "ghost" / "master";
  const auto ghost = ssp::dialects::aosora::AosoraDialect().Discover(master);
  ASSERT_TRUE(ghost);
  // Filled in the order of ghost->loaded, so that index k below means the same file in checks and
  // in loaded.
  std::vector<Dictionary> dictionaries;
  for (const auto& f : ghost->loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
      ssp::dialects::aosora::AosoraDialect(), dictionaries, {}, [](std::string_view cp932) {
        // The checker hands over each script in code page 932, whatever the file's own encoding,
        // so the engine must step with that page's lead bytes.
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
  // Columns count characters, not bytes, which matters on lines with Japanese text. The order is
  // compared as well: files as loaded, then findings as the checker returns them.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "main.as:5:50 error unknown-tag",          // a TalkBuilder setting
                       "main.as:14:47 error unclosed-parameter",  // returned to OnBoot's return
                       "main.as:22:60 warning empty-choice",      // Random.Select, in a talk
                       "main.as:32:35 warning unknown-tag",       // a variable: in doubt
                       "talk.as:16:15 error unknown-tag",         // Japanese dialogue
                       "talk.as:21:4 warning one-digit",          // the brace on its own line
                       "talk.as:22:7 error tag-shape",            // quicksesion
                       "talk.as:26:7 warning unknown-command",    // not the ghost's own marker
                       "talk.as:26:17 warning open-section",
                   }));
}

}  // namespace
