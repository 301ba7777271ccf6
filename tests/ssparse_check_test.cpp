// The pure parts of `ssparse check` around the checker: globs of folder walks, ssparse.toml and
// rule levels, finding places with their ends, the GitHub and SARIF forms (SARIF read back with
// nlohmann/json), and the edits of --fix and --diff.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_config.h"
#include "check_file.h"
#include "checker.h"
#include "code_pages.h"
#include "finding_places.h"
#include "finding_printer.h"
#include "fixes.h"
#include "machine_forms.h"
#include "path_globs.h"
#include "script_source.h"
#include "text_position.h"

namespace {

using ssp::Finding;

TEST(PathGlobsTest, ChoosesByTheTable) {
  struct Case {
    const char* glob;
    const char* path;
    bool chooses;
  };
  // The two "*a*b*c" rows at the end need a matcher that can move a star on. In "xaxxbxxxc" the
  // stars take "x", "xx" and "xxx"; with one more "x" at the end the pattern is used up before the
  // path is, and since a match has to reach the end of the name, that row is refused.
  const Case kCases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "deep/er/a.txt", true},  // no "/": any file name at any depth
      {"*.txt", "a.txt.bak", false},
      {"old", "old/a.txt", true},  // a folder name chooses what is below it
      {"old", "older/a.txt", false},
      {"dialogue/*.txt", "dialogue/a.txt", true},
      {"dialogue/*.txt", "dialogue/x/a.txt", false},  // "*" stays within one name
      {"dialogue/*.txt", "x/dialogue/a.txt", false},  // with "/": from the walked folder
      {"dialogue/**/*.txt", "dialogue/a.txt", true},  // "**" is no folder too
      {"dialogue/**/*.txt", "dialogue/x/y/a.txt", true},
      {"**/b/*.txt", "a/b/c.txt", true},
      {"**/b/*.txt", "b/c.txt", true},
      {"build/**", "build/x/y.txt", true},
      {"build/", "build/y.txt", true},
      {"./build/*", "build/y.txt", true},
      {"a?c.txt", "abc.txt", true},
      {"a?c.txt", "a/c.txt", false},
      {"[ab]*.txt", "b1.txt", true},
      {"[!ab]*.txt", "b1.txt", false},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[x", "[x", true},  // no closing "]": the "[" is itself
      {"*a*b*c", "xaxxbxxxc", true},
      {"*a*b*c", "xaxxbxxxcx", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.glob) + " against " + c.path);
    EXPECT_EQ(ssp::GlobChooses(c.glob, c.path), c.chooses);
  }
}

// The include and exclude lists are settled apart from each other: a list given on the command
// line replaces the same list of the config file, and the other list of the file stays in force.
TEST(PathGlobsTest, CommandLineGlobsWinEachOverTheFilesOwn) {
  ssp::ConfigFile config;
  config.folder = "project";
  config.include = std::vector<std::string>{"dialogue/**"};
  config.exclude = std::vector<std::string>{"*.bak"};
  // Each of the two sets one list only, so that a row can show what the untouched list of the
  // config file still does.
  ssp::CommandLineChoices none, include_md, exclude_old;
  include_md.include = {"*.md"};
  exclude_old.exclude = {"old"};
  struct Case {
    const ssp::CommandLineChoices* choices;
    const char* path;      // as walked from "project/dialogue"
    const char* relative;  // below the folder walked
    bool kept;
  };
  // The row with "a.bak.md" is kept because "*.bak" has to match the whole file name, and this
  // name ends in ".md". The first row under exclude_old is kept because "*.bak" no longer counts,
  // yet its path still has to lie under "dialogue".
  const Case kCases[] = {
      {&none, "project/dialogue/a.txt", "a.txt", true},
      {&none, "project/dialogue/a.bak", "a.bak", false},
      {&none, "project/other/a.txt", "a.txt", false},  // the file's include is from its folder
      {&include_md, "project/other/a.md", "a.md", true},
      {&include_md, "project/other/a.txt", "a.txt", false},
      {&include_md, "project/other/a.bak.md", "a.bak.md", true},
      {&exclude_old, "project/dialogue/a.bak", "a.bak", true},  // the file's exclude is replaced
      {&exclude_old, "project/dialogue/old/a.txt", "old/a.txt", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ssp::WalkKeeps(&config, *c.choices, c.path, c.relative), c.kept);
  }
  // With no config file and no globs on the command line nothing is filtered, whatever the ending
  // of the name.
  EXPECT_TRUE(ssp::WalkKeeps(nullptr, none, "x/y.bin", "y.bin"));
}

// The path is the one that begins every message of a ConfigError, so the expected texts below
// start with it.
ssp::ConfigFile Parse(const std::string& text) {
  return ssp::ParseConfig(text, "cfg/ssparse.toml");
}

TEST(CheckConfigTest, ReadsEveryKey) {
  const ssp::ConfigFile config = Parse(
      "encoding = 'UTF-8'\ncolumn-unit = 'byte'\ndialect = 'yaya'\ninclude = ['**/*.txt']\n"
      "exclude = []\n"
      "[rules]\nunknown-meta = 'error'\nall = 'off'\n");
  EXPECT_EQ(config.encoding, ssp::EncodingChoice::kUtf8);
  EXPECT_EQ(config.column_unit, ssp::ColumnUnit::kByte);
  EXPECT_EQ(config.dialect, "yaya");
  EXPECT_EQ(config.include, std::vector<std::string>{"**/*.txt"});
  // A list written as empty has to stay apart from a key that is not there, so the optional holds
  // a value and that value is empty. The assertion also guards the dereference on the next line.
  ASSERT_TRUE(config.exclude.has_value());
  EXPECT_TRUE(config.exclude->empty());
  // Stops the test here if an entry is missing, since the next lines index into the list.
  ASSERT_EQ(config.rules.size(), 2u);
  EXPECT_EQ(config.rules[0].rule, std::nullopt);  // "all" first, whatever its place in the file
  EXPECT_EQ(config.rules[1].rule, ssp::RuleId::kUnknownMeta);
}

TEST(CheckConfigTest, FaultsNameTheirPlaceAndTheFix) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Lines and columns count from 1. A bad value is reported where the value starts and an unknown
  // key where the key starts: in "dialect = 'aya'" the opening quote is the 11th character, hence
  // 1:11, and the indented "unknwn-tag" gives 2:3.
  const Case kCases[] = {
      {"colour = 'red'\n",
       "cfg/ssparse.toml:1:1: unknown key \"colour\"; the keys are encoding, column-unit, "
       "dialect, include, exclude and the tables [rules], [patterns] and [events]"},
      {"dialect = 'aya'\n",
       "cfg/ssparse.toml:1:11: dialect is \"aya\"; write auto, plain, yaya, aosora or satori"},
      {"encoding = 'latin1'\n",
       "cfg/ssparse.toml:1:12: encoding is \"latin1\"; write \"auto\", \"cp932\" or \"utf-8\""},
      {"column-unit = 3\n",
       "cfg/ssparse.toml:1:15: column-unit must be a string: \"char\" or \"byte\""},
      {"\n[rules]\nopen-section = 'fatal'\n",
       "cfg/ssparse.toml:3:16: rules.open-section is \"fatal\"; write \"error\", \"warning\" or "
       "\"off\""},
      {"[rules]\n  unknwn-tag = 'off'\n",
       "cfg/ssparse.toml:2:3: unknown rule \"unknwn-tag\"; did you mean \"unknown-tag\"?"},
      {"[rules]\nloud = 'off'\n",
       "cfg/ssparse.toml:2:1: unknown rule \"loud\"; the rules are all, unknown-tag, zero-byte"},
      {"include = '*.txt'\n",
       "cfg/ssparse.toml:1:11: include must be a list of strings, such as include = "
       "[\"**/*.txt\"]"},
      {"[patterns]\ntags = 'none.txt'\n",
       "cfg/ssparse.toml:2:8: patterns.tags names \"none.txt\", which is no file"},
      {"[patterns]\nextend = []\n", "cfg/ssparse.toml:2:1: unknown key \"extend\" in [patterns]"},
      {"rules = 1\n", "cfg/ssparse.toml:1:9: rules must be a table: write [rules] on a line"},
      {"a = \n", "cfg/ssparse.toml:1:5: "},  // TOML's own error, at its place
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    try {
      Parse(c.text);
      // Without this line a text that parses without an error would pass the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const ssp::ConfigError& e) {
      // Only the beginning is compared, as long as the expected text is. That leaves room for the
      // rest of the rule list and for the wording of the TOML parser, of which the last row gives
      // only the place.
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message);
    }
  }
}

TEST(RuleLevelsTest, CommandLineComesAfterTheFileAndTheLastWordWins) {
  ssp::ConfigFile config;
  using L = ssp::Level;
  using R = ssp::RuleId;
  // Set by hand in the order in which ParseConfig leaves the entries, "all" before the single
  // rules. Later entries override earlier ones, so unknown-meta is an error although everything
  // else is off.
  config.rules = {{std::nullopt, L::kOff}, {R::kUnknownMeta, L::kError}};
  // The settings apply from first to last on top of the file's. unknown-tag goes to warning and
  // then off, so it ends off. kDefault brings a rule that is off back at its own level, as for
  // open-section and encoding, but leaves a rule that is already on as it is, as for unknown-meta.
  const ssp::RuleLevels levels(&config,
                               {{R::kOpenSection, L::kDefault},
                                {R::kUnknownTag, L::kWarning},
                                {R::kUnknownTag, L::kOff},
                                {R::kEncoding, L::kOff},
                                {R::kEncoding, L::kDefault},
                                {R::kUnknownMeta, L::kDefault}},
                               false);
  EXPECT_EQ(levels.Of(R::kOpenSection), ssp::Severity::kWarning);  // on again, its own
  EXPECT_EQ(levels.Of(R::kUnknownTag), std::nullopt);
  EXPECT_EQ(levels.Of(R::kEncoding), ssp::Severity::kError);
  EXPECT_EQ(levels.Of(R::kUnknownMeta), ssp::Severity::kError);  // kept as the file set it
  EXPECT_EQ(levels.Of(R::kZeroByte), std::nullopt);              // the file's "all"
  // On() has to agree with Of(): a rule without a severity is not in the set, and one with a
  // severity is.
  EXPECT_FALSE(levels.On().Has(R::kZeroByte));
  EXPECT_TRUE(levels.On().Has(R::kOpenSection));

  // No config file and no settings, so each rule has its own level. The last argument, true here,
  // takes away the rules whose level is a warning: open-section has none left, while unknown-tag
  // is an error and stays.
  const ssp::RuleLevels quiet(nullptr, {}, true);
  EXPECT_EQ(quiet.Of(R::kUnknownTag), ssp::Severity::kError);
  EXPECT_EQ(quiet.Of(R::kOpenSection), std::nullopt);
}

// ParseRuleSetting gives only a value or nothing; the reason for a refusal comes from
// RuleSettingProblem, called with the same text.
TEST(RuleLevelsTest, RuleSettingsAreParsedOrExplained) {
  EXPECT_TRUE(ssp::ParseRuleSetting("unknown-tag=warning").has_value());
  EXPECT_EQ(ssp::RuleSettingProblem("unknown-tag=loud"),
            "'loud' is no level; write error, warning or off");
  EXPECT_EQ(ssp::RuleSettingProblem("unknown-tag"),
            "'unknown-tag' sets no level; write RULE=error, RULE=warning or RULE=off");
  // The 34 characters are the fixed beginning, up to the space before the first rule name, so a
  // new rule does not break this line. "tag" is too far from any rule for a suggestion and gets
  // the list, whereas "unknown_meta" below is one character off and gets the name.
  EXPECT_EQ(ssp::RuleSettingProblem("tag=off").substr(0, 34),
            "unknown rule \"tag\"; the rules are ");
  EXPECT_EQ(ssp::RuleSettingProblem("unknown_meta=off"),
            "unknown rule \"unknown_meta\"; did you mean \"unknown-meta\"?");
  EXPECT_FALSE(ssp::ParseRuleSetting("tag=off").has_value());
  // "all" is no rule of its own: it parses to a setting with an empty rule, the same form that the
  // config file gives it.
  EXPECT_EQ(ssp::ParseRuleSetting("all=off"), (ssp::RuleSetting{std::nullopt, ssp::Level::kOff}));
}

// Decodes the bytes as a check with automatic encoding would, and drops the list of encoding
// problems, which the tests using this helper do not look at.
ssp::SourceText Source(std::string bytes) {
  std::vector<ssp::EncodingProblem> bad;
  return ssp::DecodeSource(std::move(bytes), ssp::EncodingChoice::kAuto, bad);
}

// A finding with a given place and rule and nothing else of interest. The severity is an error
// whatever the rule, and there is no edit; a test that needs another severity, message or edit
// sets it afterwards.
Finding At(std::size_t offset, std::size_t length, ssp::RuleId rule = ssp::RuleId::kUnknownTag) {
  return Finding{.severity = ssp::Severity::kError,
                 .rule = rule,
                 .message = std::string(1, 'm'),
                 .offset = offset,
                 .length = length,
                 .text = {},
                 .edit = {},
                 .suggestion = {},
                 .in_doubt = false};
}

TEST(PlacesOfTest, StartsAndEndsInOnePassEvenWhenFindingsNest) {
  // UTF-8 "あい\r\n\y%x": a whole-line finding, one inside it, one across the line end.
  const ssp::SourceText source = Source("\xe3\x81\x82\xe3\x81\x84\r\n\\y%x");
  std::vector<Finding> findings = {At(0, 6), At(3, 3), At(3, 6), At(8, 2), At(12, 0)};
  const ssp::LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
  std::vector<ssp::FindingPlace> places =
      ssp::PlacesOf(lines, findings, ssp::ColumnCount::kCharacters);
  struct Expected {
    std::size_t line, column, end_line, end_column;
  };
  // An end is the place just after the last character. The first finding covers two characters
  // from column 1 and so ends at column 3; the empty one at the end of the file starts and ends at
  // 2:5.
  const Expected kChars[] = {{1, 1, 1, 3}, {1, 2, 1, 3}, {1, 2, 2, 2}, {2, 1, 2, 3}, {2, 5, 2, 5}};
  for (std::size_t i = 0; i < findings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(places[i].at.line, kChars[i].line);
    EXPECT_EQ(places[i].at.column, kChars[i].column);
    EXPECT_EQ(places[i].end.line, kChars[i].end_line);
    EXPECT_EQ(places[i].end.column, kChars[i].end_column);
  }
  places = ssp::PlacesOf(lines, findings, ssp::ColumnCount::kBytes);
  // Counted in bytes, the first kana fills columns 1 to 3, so the second one starts at column 4
  // and ends before column 7. The same index serves both ways of counting.
  EXPECT_EQ(places[1].at.column, 4u);
  EXPECT_EQ(places[1].end.column, 7u);
}

// The text of a command and its properties are escaped differently: both escape the percent sign,
// CR and LF, but only a property escapes the colon and the comma as well, because these separate
// properties and end their list.
TEST(GithubFormatTest, EscapesAsTheWorkflowCommandsRead) {
  struct Case {
    const char* text;
    const char* data;
    const char* property;
  };
  const Case kCases[] = {
      {"plain", "plain", "plain"},        {"100%", "100%25", "100%25"},
      {"a\r\nb", "a%0D%0Ab", "a%0D%0Ab"}, {"C:\\x,y", "C:\\x,y", "C%3A\\x%2Cy"},
      {"%0A", "%250A", "%250A"},  // an escape written out is not read as one
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ssp::GithubEscapeData(c.text), c.data);
    EXPECT_EQ(ssp::GithubEscapeProperty(c.text), c.property);
  }
  Finding f = At(0, 2);
  f.message = "\\y, 50%";
  // The colon in the file name becomes %3A since it is a property, while the comma in the message
  // stays as it is and only its percent sign is escaped.
  EXPECT_EQ(ssp::FindingGithub("a:b.txt", f, {.at = {2, 3}, .end = {2, 5}}),
            "::error file=a%3Ab.txt,line=2,col=3,endLine=2,endColumn=5,title=unknown-tag::\\y, "
            "50%25\n");
}

TEST(SarifFormatTest, OneRunWithTheRulesAndEachResultsPlace) {
  const ssp::SourceText source = Source("\\h\\y\n%x");
  std::vector<Finding> findings = {At(2, 2), At(5, 2, ssp::RuleId::kUnknownMeta)};
  // An insertion before byte 2: the length is 0, so nothing is deleted. The second finding gets no
  // edit, so that the test can also see "fixes" left out.
  findings[0].edit = ssp::Edit{2, 0, "\\", true};
  findings[1].severity = ssp::Severity::kWarning;
  // Quotes and a line feed in the message show that the text is escaped for JSON and comes back
  // unchanged when parsed.
  findings[1].message = "\"%x\" is \"no\" meta\nword";
  const ssp::LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
  const std::vector<ssp::FindingPlace> places =
      ssp::PlacesOf(lines, findings, ssp::ColumnCount::kCharacters);
  ssp::SarifWriter writer;
  // The log is put together from pieces that are not JSON by themselves. Only the whole of Begin,
  // the results and End parses, so a missing or surplus comma between two results makes the parse
  // below throw.
  std::string log = ssp::SarifWriter::Begin("1.2.3");
  for (std::size_t i = 0; i < findings.size(); ++i)
    log += writer.Result("dir/a b.txt", findings[i], places[i]);
  log += ssp::SarifWriter::End();

  const nlohmann::json sarif = nlohmann::json::parse(log);
  EXPECT_EQ(sarif["version"], "2.1.0");
  ASSERT_EQ(sarif["runs"].size(), 1u);
  const nlohmann::json& run = sarif["runs"][0];
  const nlohmann::json& driver = run["tool"]["driver"];
  EXPECT_EQ(driver["name"], "ssparse");
  EXPECT_EQ(driver["version"], "1.2.3");
  ASSERT_EQ(driver["rules"].size(), ssp::Rules().size());
  // The rules stand in the log in the order of Rules(). A result refers to its rule by position,
  // so a different order would attach results to the wrong descriptions.
  for (std::size_t i = 0; i < ssp::Rules().size(); ++i) {
    const nlohmann::json& rule = driver["rules"][i];
    EXPECT_EQ(rule["id"], ssp::Rules()[i].name);
    EXPECT_FALSE(rule["help"]["text"].get<std::string>().empty());
    EXPECT_FALSE(rule["shortDescription"]["text"].get<std::string>().empty());
  }
  ASSERT_EQ(run["results"].size(), 2u);
  const nlohmann::json& first = run["results"][0];
  EXPECT_EQ(first["ruleId"], "unknown-tag");
  // Follows the index back to the rule, which catches an index that is in range but points to
  // another rule than ruleId names.
  EXPECT_EQ(driver["rules"][first["ruleIndex"].get<std::size_t>()]["id"], "unknown-tag");
  EXPECT_EQ(first["level"], "error");
  const nlohmann::json& location = first["locations"][0]["physicalLocation"];
  EXPECT_EQ(location["artifactLocation"]["uri"], "dir/a%20b.txt");
  EXPECT_EQ(location["region"]["startLine"], 1);
  EXPECT_EQ(location["region"]["startColumn"], 3);
  EXPECT_EQ(location["region"]["endLine"], 1);
  EXPECT_EQ(location["region"]["endColumn"], 5);
  const nlohmann::json& replacement = first["fixes"][0]["artifactChanges"][0]["replacements"][0];
  // The place of a replacement is a byte offset in the file, unlike the region of the finding,
  // which is given in lines and columns.
  EXPECT_EQ(replacement["deletedRegion"]["byteOffset"], 2);
  EXPECT_EQ(replacement["insertedContent"]["text"], "\\");
  const nlohmann::json& second = run["results"][1];
  EXPECT_EQ(second["level"], "warning");
  EXPECT_EQ(second["message"]["text"], findings[1].message);
  EXPECT_EQ(second["locations"][0]["physicalLocation"]["region"]["startLine"], 2);
  EXPECT_FALSE(second.contains("fixes"));
}

// A relative path stays relative, while an absolute one, or one with a drive letter, becomes a
// file URI. In the last row the byte 0x5C is the second half of a code page 932 character, so it
// is written as %5C and not turned into "/" like the separators of the row above.
TEST(SarifFormatTest, PathsBecomeUris) {
  EXPECT_EQ(ssp::PathUri("a/b~c-d_e.txt"), "a/b~c-d_e.txt");
  EXPECT_EQ(ssp::PathUri("/abs/x#1.txt"), "file:///abs/x%231.txt");
  EXPECT_EQ(ssp::PathUri("C:\\g\\x.txt"), "file:///C:/g/x.txt");
  EXPECT_EQ(ssp::PathUri("\x83\x5c.txt"), "%83%5C.txt");
}

// An edit that deletes nothing and puts the text in front of the byte at the offset; an offset
// equal to the file's size appends.
ssp::Edit Insert(std::size_t offset, std::string text, bool safe = true) {
  return {offset, 0, std::move(text), safe};
}

// The findings are out of order on purpose, since SafeEdits has to sort what it keeps. Of five
// edits two remain: the replacement of bytes 0 and 1, and the first of the two insertions at 4.
// The one at 1 lies inside the replacement, the second at 4 competes for the same place, and the
// one at 6 is not marked safe.
TEST(FixesTest, SafeEditsInOrderWithoutOverlapsAndApplied) {
  std::vector<Finding> findings(5);
  findings[0].edit = Insert(4, "\\");
  findings[1].edit = ssp::Edit{0, 2, "XY", true};
  findings[2].edit = Insert(1, "!");  // inside the edit at 0
  findings[3].edit = Insert(4, "#");  // at the same place as another
  findings[4].edit = Insert(6, "]", false);
  const std::vector<ssp::Edit> edits = ssp::SafeEdits(findings);
  ASSERT_EQ(edits.size(), 2u);
  // Offset 4 refers to the file before any edit and is the "%" after the line end. The line end
  // itself and the two bytes that are not UTF-8 come out unchanged.
  EXPECT_EQ(ssp::ApplyEdits("ab\r\n%x\x82\xa0", edits), "XY\r\n\\%x\x82\xa0");
}

TEST(FixesTest, UnifiedDiffHunksWithContextAndMissingLineEnd) {
  std::string file;
  for (int i = 1; i <= 12; ++i) file += "line" + std::to_string(i) + "\n";
  file += "last";
  const std::size_t line2 = file.find("line2"), line12 = file.find("line12");
  const std::size_t last = file.find("last");
  // The last edit stands at the very end of the file, after "last". Both the old and the new form
  // of that line then need the note about the missing line end.
  const std::string diff = ssp::UnifiedDiff(
      "a.txt", file, {Insert(line2, "\\"), Insert(line12, "\\"), Insert(last + 4, "]")});
  EXPECT_EQ(diff,
            "--- a.txt\n+++ a.txt\n"
            "@@ -1,5 +1,5 @@\n line1\n-line2\n+\\line2\n line3\n line4\n line5\n"
            "@@ -9,5 +9,5 @@\n line9\n line10\n line11\n-line12\n+\\line12\n"
            "-last\n\\ No newline at end of file\n+last]\n\\ No newline at end of file\n");
  // Without edits there is no diff at all, not even the two header lines.
  EXPECT_EQ(ssp::UnifiedDiff("a.txt", file, {}), "");
}

// What a FindingPrinter writes, gathered for one test at a time.
std::string printed;
// Appends, because a printer may hand over its output in several pieces; the caller has to clear
// the string before each printer.
void Gather(std::string_view bytes) { printed.append(bytes); }
void Discard(std::string_view) {}

// A stray backslash before text is the commonest slip in real scripts. The finding covers the
// backslash and the whole character after it, and every format writes valid UTF-8 whatever the
// file holds, its invalid bytes included.
TEST(FindingFormatsTest, ABackslashBeforeACharacterCoversItWholeInEveryFormat) {
  const ssp::CheckSettings kAuto{};
  // For the stray bytes the encoding is fixed by the settings, so that the expected text does not
  // depend on what the automatic choice makes of such short input.
  const ssp::CheckSettings kUtf8{.input_encoding = ssp::EncodingChoice::kUtf8,
                                 .script_code_page = ssp::ScriptCodePage::kSameAsFile,
                                 .switches = {}};
  const ssp::CheckSettings kCp932{.input_encoding = ssp::EncodingChoice::kCp932,
                                  .script_code_page = ssp::ScriptCodePage::kSameAsFile,
                                  .switches = {}};
  struct Case {
    const char* name;
    std::string bytes;
    ssp::CheckSettings settings;
    std::size_t offset, length;  // of the finding on the backslash, in the file
    std::string text;            // what it covers, UTF-8
  };
  // The offset is 2 in every row, just after "\h". The length counts bytes of the file but the
  // text is UTF-8: the kana gives 1 + 3 = 4 in a UTF-8 file and 1 + 2 = 3 in code page 932, with
  // the same text. A byte that is no character counts as one byte and shows as U+FFFD.
  const Case kCases[] = {
      // 真热 (simplified Chinese; 热 has no code page 932 form), あ, é, ①.
      {"chinese", "\\h\\\xe7\x9c\x9f\xe7\x83\xad\\e", kAuto, 2, 4, "\\\xe7\x9c\x9f"},
      {"kana", "\\h\\\xe3\x81\x82\\e", kAuto, 2, 4, "\\\xe3\x81\x82"},
      {"latin", "\\h\\\xc3\xa9\\e", kAuto, 2, 3, "\\\xc3\xa9"},
      {"circled digit", "\\h\\\xe2\x91\xa0\\e", kAuto, 2, 4, "\\\xe2\x91\xa0"},
      {"an emoji", "\\h\\\xf0\x9f\x98\x80\\e", kAuto, 2, 5, "\\\xf0\x9f\x98\x80"},
      {"kana in code page 932", "\\h\\\x82\xa0\\e", kCp932, 2, 3, "\\\xe3\x81\x82"},
      // Bytes that are no character: the message names them, escaped.
      {"a stray byte in UTF-8", "\\h\\\xff\xe7\\e", kUtf8, 2, 2, "\\\xef\xbf\xbd"},
      {"a stray byte in code page 932", "\\h\\\xfd\\e", kCp932, 2, 2, "\\\xef\xbf\xbd"},
  };
  const ssp::CheckFormat kFormats[] = {ssp::CheckFormat::kText, ssp::CheckFormat::kJsonl,
                                       ssp::CheckFormat::kSarif, ssp::CheckFormat::kGithub};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ssp::FileCheck check =
        ssp::CheckFileBytes(c.bytes, c.settings, [](std::string_view cp932) {
          return ssp::test_support::BuiltinSetElements<ssp::Element>(
              std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
        });
    // Encoding findings may stand in the list too, so the one on the backslash is looked up by its
    // rule; "\h" and "\e" around it are not expected to give any.
    const auto on_backslash =
        std::find_if(check.findings.begin(), check.findings.end(),
                     [](const Finding& f) { return f.rule == ssp::RuleId::kUnknownTag; });
    ASSERT_NE(on_backslash, check.findings.end());
    EXPECT_EQ(on_backslash->offset, c.offset);
    EXPECT_EQ(on_backslash->length, c.length);
    EXPECT_EQ(on_backslash->text, c.text);
    for (const Finding& f : check.findings) EXPECT_TRUE(ssp::IsValidUtf8(f.message)) << f.message;
    for (const ssp::CheckFormat format : kFormats) {
      SCOPED_TRACE(static_cast<int>(format));
      // The string is shared by all rounds, and what an earlier format wrote would spoil the JSON
      // check below.
      printed.clear();
      // With show_source on, the printer is also given the line of the source to show, so invalid
      // bytes of the file could reach the output by that way as well as through the message.
      ssp::FindingPrinter printer(Gather, Discard, format,
                                  {.color = false, .show_source = true, .width = 80}, 0, "test");
      printer.Print("talk.txt", check.findings, &check.source, ssp::ColumnUnit::kChar);
      // Has to come before the checks: a SARIF log is one JSON document, which can be closed only
      // when no more results follow.
      printer.Finish({.errors = 0, .warnings = 0, .files = 1}, true);
      EXPECT_TRUE(ssp::IsValidUtf8(printed)) << printed;
      // Only SARIF is parsed as a whole. JSONL holds one JSON value per line, so a parser for a
      // single document would refuse it as soon as there are two findings.
      if (format == ssp::CheckFormat::kSarif) {
        EXPECT_TRUE(nlohmann::json::accept(printed));
      }
    }
  }
}

}  // namespace
