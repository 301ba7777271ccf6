// The tag catalog: its lookups and suggestions, the messages of its check, its data file, and
// its agreement with the built-in pattern set and with a realistic script.
#include "tag_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "code_page_guard.h"

namespace {

namespace cat = ssp::catalog;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Suggested(std::optional<std::string_view> s) { return s ? std::string(*s) : "-"; }

TEST(TagCatalog, LookupsFindTheFormsOfANameAndNothingElse) {
  const struct {
    const char* name;
    std::size_t forms;
    const char* first;  // the syntax of the first form found
  } kCases[] = {
      {"\\s", 2, "\\s<ID:surface>"},
      {"\\_w", 1, "\\_w[<ms>]"},
      {"\\__w", 2, "\\__w[<ms>]"},
      {"\\![raise", 1, "\\![raise,<event>,<r:text>...]"},
      {"\\![set,scaling", 3, "\\![set,scaling,<ratio:text>]"},
      {"\\![quicksection", 4, "\\![quicksection,0]"},  // by leading words
      {"\\__q", 2, "\\__q[<ID:choice>,<r:text>...]"},
      {"\\f[bold", 1, "\\f[bold,<on:flag>]"},
      {"\\q", 7, "\\q[<title>,<ID:choice>]"},
      {"%username", 1, "%username"},
      {"%property", 1, "%property[<name:property>]"},
      {"\\y", 0, ""},
      {"\\![quicksession", 0, ""},
      {"%Username", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto forms = cat::Lookup(c.name);
    ASSERT_EQ(forms.size(), c.forms);
    if (!forms.empty()) {
      EXPECT_EQ(forms[0].syntax, c.first);
    }
  }
  EXPECT_EQ(cat::Lookup("\\!").size(), 201u);
  EXPECT_EQ(cat::Lookup("\\f").size(), 48u);
}

TEST(TagCatalog, SuggestionsAreNearAndNeverForShortOrExactWords) {
  const auto commands = cat::WordsAfter("\\!");
  const auto flag = cat::FindShape("flag")->words;
  const struct {
    const char* written;
    std::span<const std::string_view> words;  // empty: over the catalog's names
    const char* expected;                     // "-" for none
  } kCases[] = {
      {"%Username", {}, "%username"},
      {"%usrname", {}, "%username"},
      {"\\![quicksession", {}, "\\![quicksection"},
      {"\\![excute", {}, "\\![execute"},
      {"\\_W", {}, "\\_w"},
      {"%username", {}, "-"},
      {"\\y", {}, "-"},
      {"%e", {}, "-"},  // \e is one letter away, but a tag is no meta word
      {"quicksession", commands, "quicksection"},
      {"excute", commands, "execute"},
      {"RAISE", commands, "raise"},
      {"frobnicate", commands, "-"},
      {"ture", flag, "true"},
      {"fasle", flag, "false"},
      {"on", flag, "-"},
      {"true", flag, "-"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.written);
    const auto s =
        c.words.empty() ? cat::SuggestName(c.written) : cat::SuggestWord(c.written, c.words);
    EXPECT_EQ(Suggested(s), c.expected);
  }
  EXPECT_EQ(cat::EditDistance("ture", "true"), 1u);
  EXPECT_EQ(cat::EditDistance("quicksession", "quicksection"), 2u);
  EXPECT_EQ(cat::EditDistance("", "abc"), 3u);
  const auto fonts = cat::WordsAfter("\\f");
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "anchorvisitedmethod"), fonts.end());
  const auto settings = cat::WordsAfter("\\![set");
  EXPECT_NE(std::find(settings.begin(), settings.end(), "scaling"), settings.end());
  EXPECT_TRUE(cat::WordsAfter("\\s").empty());
}

struct ProblemCase {
  const char* text;
  const char* message;  // "" for no problem
  std::size_t offset;
  cat::Encoding encoding = cat::Encoding::kUtf8;
};

// Tags as people write them. Each row gives the one problem the check must report, or none.
const ProblemCase kProblemCases[] = {
    {"\\w[500]", "\\w takes one digit; for milliseconds write \\_w[500]", 0},
    {"\\s", "\\s needs a surface: \\s0\xE2\x80\x93\\s9 or \\s[ID]", 0},
    {"\\s[]", "the surface of \\s is empty", 3},
    {"\\_w[]", "the wait in milliseconds of \\_w is empty", 4},
    {"\\_w[abc]", "the wait in milliseconds of \\_w should be a number, not \"abc\"", 4},
    {"\\_b[,0,0]", "the file name of \\_b is empty", 4},
    {"\\![quicksession,true]",
     "\\![quicksession \xE2\x80\xA6]: no such command; did you mean quicksection?", 3},
    {"\\![excute,createnar]", "\\![excute \xE2\x80\xA6]: no such command; did you mean execute?",
     3},
    {"\\![quicksection,ture]", "\\![quicksection,ture]: no such word; did you mean true?", 16},
    {"\\![set,scalling,50]",
     "\\![set,scalling \xE2\x80\xA6]: no such setting; did you mean scaling?", 7},
    {"\\f[bld,true]", "\\f[bld \xE2\x80\xA6]: no such font setting; did you mean bold?", 3},
    {"\\f[bold,ture]", "\\f[bold,ture]: no such value; did you mean true?", 8},
    {"\\n[hlaf]", "\\n[hlaf]: no such word; did you mean half?", 3},
    {"\\![raise]", "\\![raise] needs an event name: \\![raise,event,r...]", 8},
    {"\\![raise,]", "the event name of \\![raise] is empty", 9},
    {"\\![set]",
     "\\![set] needs a setting: alignmentondesktop, alignmenttodesktop, alpha, "
     "autoscroll, \xE2\x80\xA6",
     6},
    {"\\q[Yes]", "\\q needs a choice ID: \\q[title,ID]", 6},
    {"\\q[a,b", "the parameter of \\q is not closed; add a \"]\" where it ends", 2},
    {"\\![raise\n\\e", "the parameter of \\! is not closed; add a \"]\" at the end of its line", 2},
    {"\\q[yes,OnYes\\n", "the parameter of \\q is not closed; add a \"]\" before \\n", 12},
    {"\\! needs", "\\! needs a command in brackets", 0},
    {"\\f[color,[255,0,0]",
     "the parameter of \\f holds a \"[\", which this value never has; is a \"]\" missing before "
     "it, or is the \"[\" one too many?",
     9},
    {"\\y", "\\y is not a known tag; to show the backslash as text, write \\\\y", 0},
    {"%Username", "%Username is not a meta word (did you mean %username?)", 0},
    // A command that no known one is near: maybe a newer one, so a warning.
    {"\\![frobnicate,1]",
     "\\![frobnicate \xE2\x80\xA6]: no such command is known; check its spelling", 3},
    {"\\![Abrir,calendar]", "\\![Abrir \xE2\x80\xA6]: no such command is known; check its spelling",
     3},
    {"\\![set,zzzzzz,1]",
     "\\![set,zzzzzz \xE2\x80\xA6]: no such setting is known; check its spelling", 7},
    // A choice left without an ID does nothing, which ghosts do on purpose.
    {"\\q[label,]", "the choice ID of \\q is empty; picking it does nothing", 9},
    {"\\q0[][\xE2\x97\x87]", "the choice ID of \\q is empty; picking it does nothing", 4},
    // Full-width digits and commas where the tag reads ASCII ones, in either encoding.
    {"\\s[\xEF\xBC\x95]", "full-width digit \xEF\xBC\x95 (U+FF15) in \\s[...]; write 5", 3},
    {"\\s[\x82\x54]", "full-width digit \xEF\xBC\x95 (U+FF15) in \\s[...]; write 5", 3,
     cat::Encoding::kCp932},
    {"\\_w[\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90]",
     "full-width digit \xEF\xBC\x95 (U+FF15) in \\_w[...]; write 5", 4},
    {"\\w\xEF\xBC\x95", "full-width digit \xEF\xBC\x95 (U+FF15) after \\w; write \\w5", 2},
    {"\\w\x82\x54", "full-width digit \xEF\xBC\x95 (U+FF15) after \\w; write \\w5", 2,
     cat::Encoding::kCp932},
    {"\\q[\xE3\x81\xAF\xE3\x81\x84\xEF\xBC\x8COnYes]",
     "full-width comma \xEF\xBC\x8C (U+FF0C) in \\q[...]; write ,", 9},
    {"\\q[\x82\xCD\x82\xA2\x81\x43OnYes]",
     "full-width comma \xEF\xBC\x8C (U+FF0C) in \\q[...]; write ,", 7, cat::Encoding::kCp932},
    // A tag name inside a parameter, where the "]" was probably meant to be.
    {"\\q[\xE3\x81\xAF\xE3\x81\x84,OnYes\\n\\q[\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88,OnNo]",
     "the parameter of \\q holds \\n, which looks like the start of a tag; is a \"]\" missing "
     "before it?",
     15},
    {"\\s[0\x82\xB1\x82\xF1\\w9\\s[5]",
     "the parameter of \\s holds \\w, which looks like the start of a tag; is a \"]\" missing "
     "before it?",
     8, cat::Encoding::kCp932},
    // Written as real ghosts write them: no problem.
    {"\\s0", "", 0},
    {"\\s[10]", "", 0},
    {"\\s[-1]", "", 0},
    {"\\s[smile]", "", 0},
    {"\\s[\xE7\xAC\x91\xEF\xBC\x95]", "", 0},  // an alias with a full-width digit in it
    {"\\q[\xE3\x81\xAF\xEF\xBC\x8C\xE3\x81\x84,OnYes]", "", 0},  // a comma in a title
    {"\\w9", "", 0},
    {"\\w5[note]", "", 0},  // the bracket is text after \w5
    {"\\_w[1500]", "", 0},
    {"\\_w[%(wait)]", "", 0},  // filled in before the baseware reads it
    {"\\q0[OnZero][Zero]", "", 0},
    {"\\q[Yes][OnYes]", "", 0},
    {"\\q[\"a,b\",OnComma]", "", 0},
    {"\\q[Run,script:\\s[5\\]hello]", "", 0},
    {"\\![raise,OnTest,a,b]", "", 0},
    {"\\![Raise,OnTest]", "", 0},
    {"\\![move,--X=100,--time=500]", "", 0},
    {"\\![set,windowstate,!stayontop]", "", 0},
    {"\\![set,zorder,1,0]", "", 0},
    {"\\![sound,stop]", "", 0},
    {"\\f[bold,on]", "", 0},
    {"\\f[color,255,0,0]", "", 0},
    {"\\f[height,+2]", "", 0},
    {"\\_b[img\\new.png,0,0]", "", 0},
    {"\\_l[@10,0]", "", 0},
    {"\\n[150]", "", 0},
    {"\\x[noclear]", "", 0},
    {"\\__q", "", 0},
    {"\\_a", "", 0},
    {"\\\\", "", 0},
    {"\\%username", "", 0},
    {"%month", "", 0},
    {"%m?", "", 0},
    {"%property[system.year]", "", 0},
    {"\\f[color,255,0,0]", "", 0},
    {"\\q[[a\\]b,OnX]", "", 0},                       // a "[" in a title is text
    {"%foo", "", 0},                                  // a percent sign before a word is text
    {"\\s[\x83\x5C]", "", 0, cat::Encoding::kCp932},  // the second byte of a character
};

TEST(TagCatalog, CheckReportsWhatToChangeAndNothingForRealUsage) {
  for (const ProblemCase& c : kProblemCases) {
    SCOPED_TRACE(Printable(c.text));
    const auto problems = cat::CheckTag(c.text, c.encoding);
    if (*c.message == '\0') {
      EXPECT_TRUE(problems.empty()) << problems[0].message;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, c.message);
    EXPECT_EQ(problems[0].offset, c.offset);
    // What may be meant is a warning; what no form takes is an error.
    const bool error = problems[0].kind == cat::ProblemKind::kUnknownName ||
                       problems[0].kind == cat::ProblemKind::kNotClosed ||
                       problems[0].kind == cat::ProblemKind::kShape;
    EXPECT_EQ(problems[0].severity, error ? cat::Severity::kError : cat::Severity::kWarning);
  }
}

// Where a "]" certainly belongs: only after the number of a bracket that takes one number and
// is never closed; nowhere when the shape would take what follows.
TEST(TagCatalog, CheckPlacesTheMissingBracketOnlyWhereTheShapeIsCertain) {
  const struct {
    const char* text;
    std::optional<std::size_t> close_at;
  } kCases[] = {
      {"\\_w[500\xE3\x81\x93", 7},          // the text after the wait
      {"\\_w[-1.5\\e", 8},                  // before the next tag
      {"\\_w[500", 7},                      // at the end
      {"\\_w[abc", std::nullopt},           // no number
      {"\\_w[500,1", std::nullopt},         // two fields: which one is cut short is not known
      {"\\s[0\xE3\x81\x93", std::nullopt},  // an ID may hold letters
      {"\\q[a,b", std::nullopt},
      {"\\_w[500]\xE3\x81\x93", std::nullopt},  // closed
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Printable(c.text));
    const auto problems = cat::CheckTag(c.text, cat::Encoding::kUtf8);
    EXPECT_EQ(problems.empty() ? std::nullopt : problems[0].close_at, c.close_at);
  }
  EXPECT_EQ(cat::CheckTag("\\_w[500\\e", cat::Encoding::kUtf8)[0].message,
            "the parameter of \\_w is not closed; add a \"]\" after 500");
}

TEST(TagCatalog, CheckMarksANameThatIsNoTagOfTheCatalog) {
  EXPECT_TRUE(cat::CheckTag("\\y", cat::Encoding::kUtf8)[0].unknown_name);
  EXPECT_FALSE(cat::CheckTag("\\w[500]", cat::Encoding::kUtf8)[0].unknown_name);
}

TEST(TagCatalog, TagLengthReadsTheNameItsDigitsAndItsBrackets) {
  const struct {
    const char* text;
    std::size_t length;
  } kCases[] = {
      {"\\s12", 3},        {"\\s[1][2]", 5},      {"\\q[a][b]c", 8}, {"\\q12[a][b]", 10},
      {"\\e[x]", 2},       {"\\w[500]x", 7},      {"\\__w[9]", 7},   {"\\![raise\nx", 8},
      {"%selfname2x", 10}, {"%property[a]b", 12}, {"\\y", 2},        {"\\_!x", 3},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(cat::TagLength(c.text, cat::Encoding::kUtf8), c.length) << c.text;
  }
}

TEST(TagCatalog, TheDataFileHoldsEveryFormOnceAndTheTablesHoldThemAll) {
  std::istringstream in(ReadFile(SSP_CATALOG_FORMS));
  std::map<std::string, int> lines;
  std::set<std::string> shapes_of_forms;
  int number = 0, forms = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string head = line.substr(0, line.find(' '));
    if (head.empty() || head[0] == '#' || head == "shape" || head == "family" ||
        head == "keyword" || head == "mistake") {
      continue;
    }
    ++forms;
    EXPECT_TRUE(lines.emplace(head, number).second)
        << head << " on line " << number << " and line " << lines[head];
  }
  EXPECT_EQ(cat::AllForms().size(), static_cast<std::size_t>(forms));
  // No two forms take the same parameters: the same syntax but for the labels.
  std::map<std::string, std::string> by_shape;
  for (const cat::Form& form : cat::AllForms()) {
    EXPECT_FALSE(form.summary.empty()) << form.syntax;
    std::string shape(form.tag);
    const auto add = [&shape](const cat::Field& f) {
      if (f.shape == nullptr) {
        shape += f.text;
      } else {
        shape += '<';
        shape += f.shape->name;
        shape += '>';
      }
      shape += f.repeats ? "...," : ",";
    };
    if (form.attached != nullptr) add(*form.attached);
    for (const cat::Bracket& b : form.brackets) {
      shape += '[';
      for (const cat::Field& f : b.fields) add(f);
      shape += ']';
    }
    const auto [it, fresh] = by_shape.emplace(shape, std::string(form.syntax));
    EXPECT_TRUE(fresh) << form.syntax << " takes what " << it->second << " takes";
  }
}

// The forms whose written-out sample the built-in pattern set does not take as one element.
const char* const kNotInBuiltinSet[] = {""};

TEST_F(Cp932Test, EveryFormWrittenOutIsOneElementOfTheBuiltinSetAndPassesItsOwnCheck) {
  TSsParser parser;
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  std::set<std::string> missed;
  for (const cat::Form& form : cat::AllForms()) {
    const std::string sample = cat::WriteSample(form);
    SCOPED_TRACE(sample);
    parser.SetInputString(sample);
    const bool meta = sample[0] == '%';
    if (parser.Count() != 1 || parser.MarkUpType(0) != (meta ? mtMetaChar : mtTag)) {
      missed.insert(std::string(form.syntax));
    }
    const auto problems = cat::CheckTag(sample, cat::Encoding::kCp932);
    EXPECT_TRUE(problems.empty()) << problems[0].message;
    EXPECT_EQ(cat::TagLength(sample, cat::Encoding::kCp932), sample.size());
  }
  std::set<std::string> expected;
  for (const char* syntax : kNotInBuiltinSet) {
    if (*syntax != '\0') expected.insert(syntax);
  }
  EXPECT_EQ(missed, expected);
}

// A script of realistic talks that uses every family: the built-in set finds no error tag in it
// and the catalog no problem.
TEST(TagCatalog, ARealisticScriptHasNoProblem) {
  CodePageGuard utf8_has_no_lead_bytes(1252);
  TSsParser parser;
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  std::istringstream in(ReadFile(SSP_REALISTIC_SCRIPT));
  std::set<cat::Family> families;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    parser.SetInputString(line);
    for (std::int32_t i = 0; i < parser.Count(); ++i) {
      const TSsMarkUp m = parser.MarkUp(i);
      SCOPED_TRACE(testing::Message() << "line " << number << ": " << m.Str);
      EXPECT_NE(m.MarkType, mtError);
      if (m.MarkType != mtTag && m.MarkType != mtMetaChar) continue;
      for (const cat::Problem& p : cat::CheckTag(m.Str, cat::Encoding::kUtf8)) {
        ADD_FAILURE() << p.message;
      }
      const cat::Form* form = cat::FormOf(m.Str, cat::Encoding::kUtf8);
      EXPECT_NE(form, nullptr);
      if (form != nullptr) families.insert(form->family);
    }
  }
  EXPECT_GE(number, 200);
  EXPECT_EQ(families.size(), 13u);
}

}  // namespace
