// A ghost's shells: the reader of surfaces*.txt, alias.txt and the shell's descript.txt, the
// findings in those files, and the findings of scripts that ask a shell for what it lacks.
#include "shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "checker.h"
#include "code_pages.h"
#include "finding_places.h"
#include "ghost.h"
#include "shell_check.h"

namespace {

using ssp::ghost::IdRange;
using ssp::ghost::IdSet;
using ssp::ghost::Lookup;
using ssp::ghost::MapTree;
using ssp::ghost::ShellModel;
using Files = std::map<std::string, std::string>;

constexpr char kPng[] = "\x89PNG\r\n";  // a picture's presence is its name; these bytes suffice

// Our fixture ghost: two shells. "master" has ranges, exclusions, aliases per character, both
// animation forms, bind groups and pictures named but missing; "summer" is small.
Files FixtureGhost() {
  // The numbers beside the strings count lines of the file being built. The tests below expect
  // exact lines and columns, so inserting a line or changing an indent here moves the places they
  // compare with. The faults are planted on purpose, and surfaces2.txt has to stay without its
  // closing brace.
  return {
      {"ghost/master/descript.txt", "charset,UTF-8\nname,Fixture\nshiori,yaya.dll\n"},
      {"shell/master/descript.txt",
       "charset,UTF-8\nname,マスター\nsakura.bindgroup0.name,帽子,麦藁\n"
       "sakura.bindgroup0.default,1\nkero.bindgroup1.name,服,制服\n"},
      {"shell/master/surface0.png", kPng},
      {"shell/master/Surface0010.PNG", kPng},
      {"shell/master/surface3.png", kPng},
      {"shell/master/parts/eyes.png", kPng},
      {"shell/master/surfaces.txt",
       "charset,UTF-8\n"                                       // 1
       "descript\n{\nversion,1\n}\n"                           // 2-5
       "// the face\n"                                         // 6
       "surface0-9,!5,!7-8\n"                                  // 7
       "{\n"                                                   // 8
       "  element0,base,surface0.png,0,0\n"                    // 9
       "  element1,overlay,parts/Eyes.PNG,0,0\n"               // 10
       "  element2,overlay,parts/mouth.png,0,0\n"              // 11: missing picture
       "  animation1.interval,sometimes\n"                     // 12
       "  animation1.pattern0,overlay,3,50,0,0\n"              // 13
       "  animation1.pattern1,overlay,1005,50,0,0\n"           // 14: no surface 1005
       "  animation2.interval,sometime\n"                      // 15: did you mean sometimes
       "  animation2.pattern0,start,8\n"                       // 16: no animation 8 for 0-9
       "  animation3.interval,bind+runonce\n"                  // 17
       "  animation3.pattern0,overlya,3,0,0,0\n"               // 18: did you mean overlay
       "  animation4.interval,periodic,5\n"                    // 19
       "  animation4.pattern0,alternativestart,(1.3)\n"        // 20
       "  animation4.pattern1,insert,6\n"                      // 21: no animation 6
       "}\n"                                                   // 22
       "surface100\n{\ncollision0,0,0,10,10,Head\n}\n"         // 23-26
       "surface.append0-2\n{\nanimation9.interval,never\n}\n"  // 27-30
       "surface4\n{\n}\n"                                      // 31-33: 4 is in 0-9 already
       "surface200 {\n}\n"                                     // 34-35: brace on the name line
       "sakura.surface.alias\n{\n笑顔,[3]\n50,[100]\n}\n"      // 36-40
       "kero.surface.alias\n{\nsmile,[10]\n}\n"},              // 41-44
      {"shell/master/surfaces2.txt",
       "surface300\n"                     // 1
       "{\n"                              // 2
       "0interval,sometimes\n"            // 3: old form in a new-form shell
       "0pattern0,300,5,overlay,0,0\n"},  // 4, and no "}" before the end
      {"shell/summer/descript.txt", "charset,UTF-8\nname,夏服\n"},
      {"shell/summer/surface0.png", kPng},
      {"shell/summer/surface10.png", kPng},
      {"shell/summer/surface25.png", kPng},
      {"shell/summer/surfaces.txt", "surface1-3\n{\n}\n"},
  };
}

// Reads the shells in the order in which ReadGhost lists them, all through one Lookup on the same
// tree. The tests rely on that order: for the fixture, index 0 is "master" and index 1 is
// "summer".
std::vector<ShellModel> ReadShells(const MapTree& tree) {
  const ssp::ghost::Ghost ghost = ssp::ghost::ReadGhost(tree);
  Lookup files(tree);
  std::vector<ShellModel> shells;
  for (const ssp::ghost::Shell& s : ghost.shells) shells.push_back(ReadShell(files, s));
  return shells;
}

TEST(IdSetTest, RangesExclusionsAndNearest) {
  IdSet set;
  // The ranges come out of order on purpose. Together they hold 0-12 and 20, and the removal below
  // leaves 0-4, 6 and 9-10; it also reaches past the largest number, to 30, which must do no harm.
  set.Add({{0, 9}, {20, 20}, {10, 12}});
  set.Remove({{5, 5}, {7, 8}, {11, 30}});
  const std::vector<std::pair<ssp::ghost::SurfaceId, bool>> kContains = {
      {0, true}, {4, true},  {5, false},  {6, true},   {7, false},
      {9, true}, {10, true}, {11, false}, {20, false}, {-1, false}};
  for (const auto& [id, in] : kContains) {
    SCOPED_TRACE(id);
    EXPECT_EQ(set.Contains(id), in);
  }
  // Nearest first, and the smaller number on a tie: from 7, the distances are 1 for 6, 2 for 9,
  // and 3 for both 4 and 10, so 4 takes the last place.
  EXPECT_EQ(set.Nearest(7, 3), (std::vector<ssp::ghost::SurfaceId>{6, 9, 4}));
  EXPECT_EQ(set.Nearest(100, 2), (std::vector<ssp::ghost::SurfaceId>{10, 9}));
  EXPECT_TRUE(set.Nearest(-5, 0).empty());

  // A huge range is one interval, not its numbers.
  IdSet huge;
  huge.Add({{0, 99999999}});
  huge.Remove({{50000000, 50000000}});
  // Taking one number from the middle splits the interval in two, 0-49999999 and
  // 50000001-99999999.
  EXPECT_EQ(huge.Ranges().size(), 2u);
  EXPECT_TRUE(huge.Contains(99999999));
  EXPECT_FALSE(huge.Contains(50000000));
}

TEST(ShellReaderTest, ReadsTheFixtureShell) {
  const MapTree tree(FixtureGhost());
  const std::vector<ShellModel> shells = ReadShells(tree);
  ASSERT_EQ(shells.size(), 2u);
  const ShellModel& m = shells[0];
  EXPECT_EQ(m.name, "マスター");
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.files[0].path, "shell/master/surfaces.txt");
  EXPECT_EQ(m.files[1].path, "shell/master/surfaces2.txt");
  EXPECT_EQ(m.files[0].charset, "UTF-8");
  // The second file has no charset line of its own, and the one in surfaces.txt is not carried
  // over to it.
  EXPECT_EQ(m.files[1].charset, "");
  // Surface0010.PNG is surface 10: leading zeros, any case.
  EXPECT_TRUE(m.pictures.Contains(10));
  // These come from different sources: 0, 4, 6 and 9 from the range block, 10 from a picture
  // alone, 100 from a block of its own, and 300 from the second file, even though its block is
  // never closed.
  for (const ssp::ghost::SurfaceId id : {0, 4, 6, 9, 10, 100, 300})
    EXPECT_TRUE(m.surfaces.Contains(id)) << id;
  // 5, 7 and 8 are excluded on the name line of the range, 11 appears nowhere, and 200 has its
  // brace on the name line.
  for (const ssp::ghost::SurfaceId id : {5, 7, 8, 11, 200})
    EXPECT_FALSE(m.surfaces.Contains(id)) << id;
  // surface200 { is no block; surface.append0-2 defines nothing.
  ASSERT_EQ(m.blocks.size(), 5u);
  // Blocks of both files stand in one list in reading order: 0 is surface0-9, 1 is surface100, 2
  // is the append, 3 is surface4 and 4 is surface300 from surfaces2.txt.
  EXPECT_TRUE(m.blocks[2].append);
  EXPECT_FALSE(m.blocks[4].closed);
  const ssp::ghost::SurfaceBlock& face = m.blocks[0];
  EXPECT_EQ(face.name_at.line, 7u);
  ASSERT_EQ(face.elements.size(), 3u);
  EXPECT_EQ(face.elements[1].picture, "parts/Eyes.PNG");
  EXPECT_EQ(face.elements[1].picture_at.line, 10u);
  // Columns count from 1: two spaces, "element1," with 9 characters and "overlay," with 8 make 19,
  // so the picture's name starts at 20.
  EXPECT_EQ(face.elements[1].picture_at.column, 20u);
  ASSERT_EQ(face.animations.size(), 4u);
  // The reader keeps the number 1005 although no such surface exists; judging references is left
  // to CheckShellDefinitions.
  EXPECT_EQ(face.animations[0].patterns[1].surface, 1005);
  EXPECT_EQ(face.animations[3].interval, "periodic");
  // "(1.3)" is a list of two animations, 1 and 3, not a decimal number. Each keeps its own place,
  // so a finding can point at the one that is wrong; the 3 stands at column 43.
  ASSERT_EQ(face.animations[3].patterns[0].animations.size(), 2u);
  EXPECT_EQ(face.animations[3].patterns[0].animations[1].first, 3);
  EXPECT_EQ(face.animations[3].patterns[0].animations[1].second.column, 43u);
  EXPECT_TRUE(m.blocks[4].animations.at(0).old_form);
  // In the old form the surface comes before the method, "300,5,overlay", while the new form has
  // the method first. Both must end up in the same field.
  EXPECT_EQ(m.blocks[4].animations.at(0).patterns.at(0).surface, 300);
  ASSERT_EQ(m.blocks[1].collisions.size(), 1u);
  EXPECT_EQ(m.blocks[1].collisions[0].name, "Head");
  // Aliases per character, their names in code page 932.
  ASSERT_EQ(m.aliases.at(0).size(), 2u);
  // The file is UTF-8, but alias names are held in code page 932, the encoding in which scripts
  // are checked, so the two can be compared as bytes.
  EXPECT_EQ(m.aliases.at(0)[0].name, "\x8f\xce\x8a\xe7");  // 笑顔
  EXPECT_EQ(m.aliases.at(0)[1].ids, (std::vector<ssp::ghost::SurfaceId>{100}));
  EXPECT_EQ(m.aliases.at(1)[0].name, "smile");
  // The name line and the default line of sakura's group 0 are joined into one entry, so three
  // lines in descript.txt give two groups.
  ASSERT_EQ(m.bind_groups.size(), 2u);
  EXPECT_EQ(m.bind_groups[0].scope, 0u);
  EXPECT_TRUE(m.bind_groups[0].is_default);
  EXPECT_EQ(m.bind_groups[1].scope, 1u);
  EXPECT_EQ(m.bind_groups[1].id, 1);
  EXPECT_EQ(m.bind_groups[1].at.line, 5u);
}

// "FILE:LINE:COLUMN RULE" of each finding.
std::vector<std::string> Summaries(const std::vector<ssp::ShellFileFindings>& files) {
  // The order of files and of the findings within each is kept, so comparing the result with a
  // list checks the order too.
  std::vector<std::string> out;
  for (const ssp::ShellFileFindings& f : files)
    for (const ssp::Finding& x : f.findings)
      out.push_back(std::string(ssp::ghost::NameOf(f.path)) + ":" +
                    ssp::test_support::LineColumn(f.source, x) + " " +
                    std::string(ssp::RuleName(x.rule)));
  return out;
}

TEST(ShellDefinitionsTest, FindsEachFaultOfTheFixture) {
  const MapTree tree(FixtureGhost());
  const std::vector<ShellModel> shells = ReadShells(tree);
  Lookup files(tree);
  const std::vector<ssp::ShellFileFindings> found = ssp::CheckShellDefinitions(files, shells[0]);
  const std::vector<std::string> expected = {
      "surfaces.txt:11:20 surfaces-missing-picture",
      "surfaces.txt:14:31 surfaces-unknown-reference",
      "surfaces.txt:15:23 surfaces-unknown-word",
      "surfaces.txt:16:29 surfaces-unknown-reference",
      "surfaces.txt:18:23 surfaces-unknown-word",
      "surfaces.txt:21:30 surfaces-unknown-reference",
      "surfaces.txt:31:1 surfaces-duplicate-surface",
      "surfaces.txt:34:1 surfaces-brace-on-name-line",
      "surfaces2.txt:1:1 surfaces-unclosed-block",
      "surfaces2.txt:3:1 surfaces-mixed-animation-forms",
  };
  EXPECT_EQ(Summaries(found), expected);
  for (const ssp::ShellFileFindings& f : found)
    for (const ssp::Finding& x : f.findings) {
      SCOPED_TRACE(x.message);
      EXPECT_EQ(f.source.file.substr(x.offset, x.length).empty(), false);
      if (x.rule == ssp::RuleId::kSurfacesUnknownWord &&
          ssp::test_support::PlaceOf(f.source, x).at.line == 15) {
        EXPECT_NE(x.message.find("did you mean \"sometimes\""), std::string::npos);
      }
      if (x.rule == ssp::RuleId::kSurfacesDuplicateSurface) {
        EXPECT_NE(x.message.find("surfaces.txt:7:1"), std::string::npos);
      }
    }
  // The small shell is clean.
  EXPECT_EQ(Summaries(ssp::CheckShellDefinitions(files, shells[1])), std::vector<std::string>{});
}

// One file's findings in a shell of its own.
std::vector<std::string> DefinitionRules(const std::string& surfaces) {
  // The two pictures are what the rows can count on: surface0.png makes surface 0 exist, and
  // body.png is a picture that an element may name. Whatever else a row refers to, it has to
  // define itself.
  const MapTree tree(Files{{"shell/s/descript.txt", "name,s\n"},
                           {"shell/s/surface0.png", kPng},
                           {"shell/s/body.png", kPng},
                           {"shell/s/surfaces.txt", surfaces},
                           {"ghost/master/descript.txt", "name,g\n"}});
  const std::vector<ShellModel> shells = ReadShells(tree);
  Lookup files(tree);
  std::vector<std::string> rules;
  for (const ssp::ShellFileFindings& f : ssp::CheckShellDefinitions(files, shells.at(0)))
    for (const ssp::Finding& x : f.findings) rules.emplace_back(ssp::RuleName(x.rule));
  return rules;
}

TEST(ShellDefinitionsTest, EachFindingAndNonFinding) {
  struct Case {
    const char* surfaces;
    // Rule names in the order found, without their places; empty when the text must raise nothing.
    std::vector<std::string> rules;
  };
  // Rows with several blocks show what counts as a definition. An append neither defines a surface
  // nor repeats one, but its animations do satisfy a reference from the main block. In the last
  // row 5 is excluded from the big range, so surface5 is new and only surface6 is a duplicate. In
  // the row with "[1.2]", animation 1 exists and 2 does not, which gives one finding rather than
  // two.
  const Case kCases[] = {
      // Non-findings.
      {"surface0\n{\nelement0,base,BODY.png,0,0\n}\n", {}},
      {"surface0\n{\nelement0,base,body,0,0\n}\n", {}},  // ".png" may be left out
      {"  surface0\n  {\n  animation0.interval,talk,3\n  }\n", {}},
      {"surface0\n{\nanimation0.interval,yen-e\nanimation0.pattern0,overlay,-1,0,0,0\n}\n", {}},
      {"surface0\n{\nanimation0.pattern0,frobnicate,0,0,0,0\n}\n", {}},  // far from any known word
      {"surface0\n{\nanimation0.pattern0,start,%x\n}\n", {}},            // not a number: not judged
      {"surface0\n{\nanimation1.pattern0,stop,2\n}\nsurface.append0\n{\nanimation2.interval,"
       "never\n}\n",
       {}},
      {"surface0-9\n{\n}\nsurface.append5\n{\n}\nsurface10,!10\n{\n}\n", {}},
      {"surface0\n{\n1interval,sometimes\n1pattern0,0,5,overlay,0,0\n}\n", {}},
      {"// surface1 {\n", {}},
      // Findings.
      {"surface0\n{\n", {"surfaces-unclosed-block"}},
      {"surface0\n{\nsurface1\n{\n}\n", {"surfaces-unclosed-block"}},
      {"surface0 {\n}\n", {"surfaces-brace-on-name-line"}},
      {"surface0\n{\nelement0,base,arm.png,0,0\n}\n", {"surfaces-missing-picture"}},
      {"surface0\n{\nanimation0.pattern0,overlay,7,0,0,0\n}\n", {"surfaces-unknown-reference"}},
      {"surface0\n{\n0pattern0,7,5,overlay,0,0\n}\n", {"surfaces-unknown-reference"}},
      {"surface0\n{\nanimation0.pattern0,alternativestart,[1.2]\nanimation1.interval,never\n}\n",
       {"surfaces-unknown-reference"}},
      {"surface0\n{\nanimation0.interval,rarely+sometims\n}\n", {"surfaces-unknown-word"}},
      {"surface0\n{\nanimation0.interval,whenever\n}\n", {"surfaces-unknown-word"}},
      {"surface0\n{\nelement0,overlayfsat,body.png,0,0\n}\n", {"surfaces-unknown-word"}},
      {"surface0\n{\nanimation0.interval,never\n1interval,never\n}\n",
       {"surfaces-mixed-animation-forms"}},
      {"surface0,3\n{\n}\nsurface1-3\n{\n}\n", {"surfaces-duplicate-surface"}},
      {"surface0-99999999,!5\n{\n}\nsurface5\n{\n}\nsurface6\n{\n}\n",
       {"surfaces-duplicate-surface"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.surfaces);
    EXPECT_EQ(DefinitionRules(c.surfaces), c.rules);
  }
}

// The findings of script (UTF-8) against shells, as "RULE|MESSAGE".
std::vector<std::string> ScriptFindings(const std::string& script,
                                        const std::vector<ShellModel>& shells) {
  // Follows a script through the whole chain: decode it from UTF-8, parse its code page 932 form,
  // then check the elements against the shells. The lead bytes are passed in explicitly, so no
  // CodePageGuard is needed. The elements hold positions in the 932 bytes, which is why From gets
  // the same bytes that were parsed.
  const ssp::SourceText source =
      ssp::DecodeSource(script, ssp::EncodingChoice::kUtf8, "script.txt");
  const std::string cp932(source.Cp932());
  const std::vector<ssp::Element> elements = ssp::test_support::BuiltinSetElements<ssp::Element>(
      cp932, ssp::language::LeadBytesOfCodePage(932));
  const ssp::ScriptElements lean = ssp::ScriptElements::From(source.Cp932(), elements);
  std::vector<std::string> out;
  for (const ssp::Finding& f : ssp::CheckSurfaceUse(source, lean, {}, shells))
    out.push_back(std::string(ssp::RuleName(f.rule)) + "|" + f.message);
  return out;
}

TEST(SurfaceUseTest, EachFindingAndNonFinding) {
  const MapTree tree(FixtureGhost());
  const std::vector<ShellModel> both = ReadShells(tree);
  // A surface has to exist in every shell given, so the same script can pass here and fail against
  // both. "\\0\\s[50]" is fine with master alone, which has an alias 50 for sakura, but summer has
  // neither that alias nor such a surface.
  const std::vector<ShellModel> master_only = {both[0]};
  struct Case {
    const char* script;
    bool both_shells;
    const char* rule;     // "" for no finding
    // Looked at only when a rule is expected.
    const char* message;  // a part of the message
  };
  // The message depends on which shells lack the thing asked for: 5 is in neither, so it speaks of
  // any shell, 25 is only a picture in summer, so it names master, and 4 is only in master, so it
  // names summer. Aliases and bind parts belong to one character, so what passes under \0 can fail
  // under \1. The surfaces suggested for 5 are 4, 6 and 3, by distance and with the smaller number
  // first on a tie.
  const Case kCases[] = {
      {"\\0\\s[0]\\s0\\1\\s[10]\\e", true, "", ""},
      {"\\0\\s[-1]\\e", true, "", ""},
      {"\\0\\s[50]\\e", false, "", ""},    // sakura's alias 50
      {"\\0\\s[笑顔]\\e", false, "", ""},  // an alias by name
      {"\\1\\s[smile]\\e", false, "", ""},
      {"\\0\\s[%foo]\\e", true, "", ""},          // computed
      {"\\0\\s[\xEE\x80\x80]\\e", true, "", ""},  // a dialect's placeholder
      {"\\p[2]\\s[4]\\e", false, "", ""},
      {"\\i[1]\\i9\\![anim,clear,4]\\e", false, "", ""},
      {"\\0\\![bind,帽子,麦藁,1]\\1\\![bind,服,制服,0]\\e", false, "", ""},
      {"\\![change,shell,夏服]\\![change,shell,マスター]\\e", true, "", ""},
      {"\\![anim,add,overlay,999]\\e", true, "", ""},  // add names a surface, not an animation
      {"\\0\\s[5]\\e", false, "unknown-surface",
       "surface 5 is not defined in the shell for \\p[0] (sakura); the baseware shows the default "
       "surface instead (defined near it: 4, 6, 3)"},
      {"\\0\\s[5]\\e", true, "unknown-surface", "in any of the ghost's shells"},
      {"\\0\\s[25]\\e", true, "unknown-surface", "not defined in shell \"master\" for"},
      {"\\0\\s[50]\\e", true, "unknown-surface", "in shell \"summer\""},
      {"\\1\\s[50]\\e", false, "unknown-surface", "for \\p[1] (kero)"},  // sakura's alias only
      {"\\h\\s[smile]\\e", false, "unknown-surface", "\\s[smile] names no surface alias"},
      {"\\0\\s4\\e", true, "unknown-surface", "in shell \"summer\""},
      {"\\p[1]\\s[6]\\u\\s[3]\\e", true, "unknown-surface", "in shell \"summer\" for \\p[1]"},
      {"\\i[99]\\e", false, "unknown-animation", "no surface in the shell has animation 99"},
      {"\\i[1]\\e", true, "unknown-animation", "in shell \"summer\""},
      {"\\![anim,pause,99]\\e", false, "unknown-animation", "animation 99"},
      {"\\1\\![bind,帽子,麦藁,1]\\e", false, "unknown-bind-part", "for \\p[1] (kero)"},
      {"\\0\\![bind,帽子,麦わら,1]\\e", false, "unknown-bind-part", "names this category"},
      {"\\![change,shell,冬服]\\e", true, "unknown-shell", "\"master\", \"summer\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    const std::vector<std::string> found =
        ScriptFindings(c.script, c.both_shells ? both : master_only);
    if (*c.rule == '\0') {
      // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
      // unexpected findings.
      EXPECT_EQ(found, std::vector<std::string>{});
      continue;
    }
    // More than one finding is a failure too, so a row must not contain a second fault. The text
    // after the check handles an empty list because it is built exactly when the count is wrong,
    // which includes zero.
    ASSERT_EQ(found.size(), 1u) << (found.empty() ? "" : found[0]);
    EXPECT_EQ(found[0].substr(0, found[0].find('|')), c.rule);
    EXPECT_NE(found[0].find(c.message), std::string::npos) << found[0];
  }
  // No shell, nothing to judge against.
  EXPECT_EQ(ScriptFindings("\\s[12345]", {}), std::vector<std::string>{});
}

TEST(SurfaceUseTest, FindingsStandAtTheirTags) {
  const MapTree tree(FixtureGhost());
  // Only master is used: it excludes surface 5 from its range and defines 77 nowhere, so each line
  // of the script gives one finding.
  const std::vector<ShellModel> shells = {ReadShells(tree)[0]};
  const ssp::SourceText source =
      ssp::DecodeSource("\\0こんにちは\\s[5]\n\\1\\s[77]\\e", ssp::EncodingChoice::kUtf8, "s.txt");
  const std::string cp932(source.Cp932());
  const std::vector<ssp::Element> elements = ssp::test_support::BuiltinSetElements<ssp::Element>(
      cp932, ssp::language::LeadBytesOfCodePage(932));
  const std::vector<ssp::Finding> found =
      ssp::CheckSurfaceUse(source, ssp::ScriptElements::From(source.Cp932(), elements), {}, shells);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "\\s[5]");
  // Columns count characters, not bytes. The tag \0 takes two and the five kana take one each, so
  // the next tag starts at 8; in code page 932 the kana are two bytes each, and a byte count would
  // give 13.
  EXPECT_EQ(ssp::test_support::LineColumn(source, found[0]), "1:8");
  EXPECT_EQ(found[1].text, "\\s[77]");
  EXPECT_EQ(ssp::test_support::LineColumn(source, found[1]), "2:3");
  EXPECT_EQ(found[1].severity, ssp::Severity::kWarning);
}

}  // namespace
