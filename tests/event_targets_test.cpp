// The events that scripts raise and the choices they offer, against what the dictionaries define.
#include "event_targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "finding_places.h"
#include "rules.h"
#include "yaya.h"

namespace {

namespace dialects = ssp::dialects;

// The unknown-event findings of one YAYA dictionary (UTF-8), as "LINE:COLUMN message".
std::vector<std::string> EventFindings(const std::string& dictionary,
                                       std::vector<std::string> handled = {}) {
  // One dictionary goes in, so its findings are all in checks[0] below.
  const dialects::Dictionary dictionaries[] = {
      {"a.dic", dictionary, dialects::TextEncoding::kUtf8}};
  // The check calls this with the definitions it has read. It captures handled by reference, which
  // is sound because the parameter lives until this function returns.
  const ssp::GhostPassOf pass_of = [&](std::span<const dialects::Dictionary> d,
                                       std::vector<dialects::Definition> definitions) {
    return ssp::EventTargetsPass(std::move(definitions), d, handled);
  };
  const std::vector<ssp::FileCheck> checks = ssp::CheckDictionaries(
      dialects::yaya::YayaDialect(), dictionaries, {},
      [](std::string_view cp932) {
        // Scripts arrive here in code page 932 although the dictionary is UTF-8. The lead bytes
        // keep a trail byte of 0x5C, as in 83 5C, from being read as a backslash.
        return ssp::test_support::BuiltinSetElements<ssp::Element>(
            std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
      },
      std::nullopt, {}, pass_of);
  std::vector<std::string> found;
  // The built-in rules run as well; their findings are dropped so that a case depends on the event
  // rule alone.
  for (const ssp::Finding& f : checks[0].findings)
    if (f.rule == ssp::RuleId::kUnknownEvent)
      found.push_back(ssp::test_support::LineColumn(checks[0].source, f) + " " + f.message);
  return found;
}

// The script of OnTest, with the functions given defined beside it.
std::string Ghost(const std::string& script, const std::string& functions = "") {
  return "OnTest\n{\n\t\"" + script + "\"\n}\n" + functions;
}

TEST(EventTargets, EachTargetIsJudgedOrLeftAlone) {
  struct Case {
    const char* name;
    std::string dictionary;
    const char* expected;  // the start of the one message, or "" for none
  };
  const std::string kYes = "OnYes\n{\n\t\"\\0Yes.\\e\"\n}\n";
  // Both sets define tea and cake but not pie. Two answered IDs are enough to show a naming
  // convention, and pie is then the one that breaks it; the last case, with tea alone answered,
  // expects no finding.
  const std::string kSelects = "Select.tea\n{\n\t\"\\0t\"\n}\nSelect.cake\n{\n\t\"\\0c\"\n}\n";
  const std::string kPlain = "tea\n{\n\t\"\\0t\"\n}\ncake\n{\n\t\"\\0c\"\n}\n";
  // Places count from the start of the dictionary line: in the choices for tea, cake and pie, the
  // first two elements take 11 and 13 columns, so the third starts at 3 + 11 + 13 = 27. For a
  // comma in the label, the fields split into "Yes", " please" and "OnYes", which moves " please"
  // into the ID's place. Names computed by YAYA or holding a meta word are unknown before the
  // script runs, so they expect no finding.
  const Case kCases[] = {
      {"raise of a defined event", Ghost("\\![raise,OnYes]\\e", kYes), ""},
      {"raise of an undefined one", Ghost("\\![raise,OnNo]\\e", kYes),
       "3:3 \\![raise] raises OnNo, which no dictionary"},
      {"raise of an undefined name without On", Ghost("\\![raise,Helper]\\e"),
       "3:3 \\![raise] raises Helper,"},
      {"raise names itself", Ghost("\\![raise,OnTest]\\e"), ""},
      {"embed", Ghost("\\![embed,OnNo]\\e"), "3:3 \\![embed] asks for OnNo,"},
      {"timerraise's fourth field", Ghost("\\![timerraise,100,1,OnNo]\\e"),
       "3:3 \\![timerraise] raises OnNo,"},
      {"timerraise, defined", Ghost("\\![timerraise,100,1,OnYes,r0]\\e", kYes), ""},
      {"choice with an event", Ghost("\\q[No,OnNo]\\e", kYes), "3:3 choosing this raises OnNo,"},
      {"choice with references", Ghost("\\q[Yes,OnYes,r0,r1]\\e", kYes), ""},
      {"choice, ID first", Ghost("\\q[OnNo][label]\\e"), "3:3 choosing this raises OnNo,"},
      {"whole choice", Ghost("\\__q[OnNo,r0]label\\__q\\e"), "3:3 choosing this raises OnNo,"},
      {"a comma in the label", Ghost("\\q[Yes, please,OnYes]\\e", kYes),
       "3:3 the label holds a comma, so ' please' is taken for the choice's ID and OnYes"},
      {"a quoted label holds its comma", Ghost("\\q[\\\"Yes, please\\\",OnYes]\\e", kYes), ""},
      {"an escaped comma", Ghost("\\q[Yes\\, please,OnYes]\\e", kYes), ""},
      {"a script", Ghost("\\q[Run,script:\\\\e]\\e"), ""},
      {"a URL", Ghost("\\q[Site,https://example.com/]\\e"), ""},
      {"computed by YAYA", Ghost("\\![raise,%(_e)]\\q[x,On%(_e)]\\e"), ""},
      {"a meta word", Ghost("\\![raise,%username]\\e"), ""},
      {"plain IDs under no convention", Ghost("\\q[Tea,tea]\\q[Cake,cake]\\q[Pie,pie]\\e"), ""},
      {"plain IDs answered by Select.ID",
       Ghost("\\q[Tea,tea]\\q[Cake,cake]\\q[Pie,pie]\\e", kSelects),
       "3:27 the choice ID pie reaches OnChoiceSelect, and the ghost answers its choice IDs "
       "with a function named \"Select.ID\", but no dictionary defines Select.pie"},
      {"plain IDs answered by a function each",
       Ghost("\\q[Tea,tea]\\q[Cake,cake]\\q[Pie,pie]\\e", kPlain),
       "3:27 the choice ID pie reaches OnChoiceSelect, and the ghost answers its choice IDs "
       "with a function named like the ID, but no dictionary defines pie"},
      {"one match shows no convention",
       Ghost("\\q[Tea,tea]\\q[Pie,pie]\\e", "tea\n{\n\t\"t\"\n}\n"), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.dictionary);
    const std::vector<std::string> found = EventFindings(c.dictionary);
    if (std::string_view(c.expected).empty()) {
      // The message is evaluated only when the expectation fails, and then found has a first
      // entry.
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      // Must be an ASSERT: it leaves the test before found[0] is read from an empty list, though
      // the remaining cases are then not run.
      ASSERT_EQ(found.size(), 1u);
      // Compares only the beginning, so the rest of a message can be reworded without touching the
      // table.
      EXPECT_TRUE(found[0].starts_with(c.expected)) << found[0];
    }
  }
}

TEST(EventTargets, HandledElsewhereIsNoFinding) {
  struct Case {
    const char* event;
    bool found;
  };
  // An entry without a star must match the whole name, so OnSaoriEvents is still reported beside
  // OnSaoriEvent. A trailing star matches any ending, the empty one included: OnPluginX* covers
  // OnPluginX and OnPluginXStart but not OnPluginY.
  const Case kCases[] = {
      {"OnSaoriEvent", false}, {"OnPluginXStart", false}, {"OnPluginX", false},
      {"OnPluginY", true},     {"OnSaoriEvents", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.event);
    // None of these events is defined in the dictionary, so the handled list alone decides whether
    // a finding appears.
    const std::vector<std::string> found = EventFindings(
        Ghost(std::string("\\![raise,") + c.event + "]\\e"), {"OnSaoriEvent", "OnPluginX*"});
    EXPECT_EQ(!found.empty(), c.found);
  }
}

TEST(EventTargets, DefinitionsOfYayaStandWhereTheirNamesAre) {
  const dialects::Dictionary d[] = {
      {"a.dic", "#define NAME OnMacro\nOnA\n{\n}\n  OnB : void\n{\n\t\"x\"\n}\nNAME { }\n",
       dialects::TextEncoding::kUtf8}};
  std::vector<std::string> got;
  for (const dialects::Definition& def : dialects::yaya::YayaDialect().Definitions(d))
    got.push_back(def.name + "@" + std::to_string(def.line) + ":" + std::to_string(def.column));
  EXPECT_EQ(got, (std::vector<std::string>{"OnA@2:1", "OnB@5:3", "OnMacro@9:1"}));
}

// A dialect's one read finds the scripts and the definitions that its two separate reads find,
// also where a bracket is left open and a macro names a function.
TEST(EventTargets, OneReadFindsWhatTheSeparateReadsFind) {
  // In order: a function named through a macro; an if block left open before OnC begins; and a
  // second opening bracket on OnD's own line that is never closed.
  const std::string kDictionaries[] = {
      "#define NAME OnMacro\nOnA\n{\n\t\"\\![raise,OnB]\"\n}\nNAME { \"x\" }\n",
      "OnB : void\n{\n\tif 1 {\n\t\t\"open\"\n}\nOnC\n{\n\t\"\\q[a,OnA]\"\n}\n",
      "OnD { { }\nOnE\n{\n}\n",
  };
  for (const std::string& text : kDictionaries) {
    SCOPED_TRACE(text);
    // A second dictionary follows each text, so both reads must also agree on what comes after a
    // file that ends with a bracket open, and on the dictionary index.
    const dialects::Dictionary d[] = {
        {"a.dic", text, dialects::TextEncoding::kUtf8},
        {"b.dic", "OnLast { \"y\" }\n", dialects::TextEncoding::kUtf8}};
    const dialects::Dialect& yaya = dialects::yaya::YayaDialect();
    const dialects::Reading reading = yaya.Read(d);
    // Writes each definition as name@dictionary:line:column, so that one comparison covers all
    // four and a mismatch prints readably.
    const auto names = [](const std::vector<dialects::Definition>& defs) {
      std::vector<std::string> out;
      for (const dialects::Definition& def : defs)
        out.push_back(def.name + "@" + std::to_string(def.dictionary) + ":" +
                      std::to_string(def.line) + ":" + std::to_string(def.column));
      return out;
    };
    // Compares the two reads with each other, order included, rather than with a fixed list.
    EXPECT_EQ(names(reading.definitions), names(yaya.Definitions(d)));
    // Scripts are compared by text and order only; their places are not part of this check.
    std::vector<std::string> one, two;
    for (const dialects::Script& s : reading.scripts) one.push_back(s.text);
    for (const dialects::Script& s : yaya.Scripts(d)) two.push_back(s.text);
    EXPECT_EQ(one, two);
  }
}

}  // namespace
