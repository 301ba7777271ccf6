// The report of a ghost: what it is made of and what its scripts use.
#include "ghost_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "code_pages.h"

namespace {

using ssp::GhostReport;

// A YAYA ghost with two dictionaries (one in code page 932) and a shell with aliases per
// character and a bind group.
const std::map<std::string, std::string> kGhost = {
    {"ghost/master/descript.txt",
     "charset,UTF-8\nname,Report\nsakura.name,Sakura\nkero.name,Kero\nshiori,yaya.dll\n"},
    {"ghost/master/yaya.txt", "charset, UTF-8\ndic, a.dic\ndic, b.dic, Shift_JIS\n"},
    {"ghost/master/a.dic",
     "OnBoot\n{\n\t\"\\0\\s[5]Hi.\\1\\s[10]Yo.\\0\\s[smile]\\![raise,OnMenu]\\e\"\n}\n"
     "OnMenu\n{\n\t\"\\p[2]\\s[20]\\q[Go,OnGone]\\q[Tea,tea]\\![set,wallpaper,a.png]\\e\"\n}\n"},
    // \x82\xA0 is "あ" in code page 932.
    {"ghost/master/b.dic", "\x82\xA0\n{\n\t\"\\0\\s0\\![raise,OnBoot]\\![raise,OnGone]\\e\"\n}\n"},
    {"ghost/master/c.dic", "Unloaded { \"x\" }\n"},
    {"shell/master/descript.txt", "charset,UTF-8\nname,Master\nsakura.bindgroup0.name,hat,straw\n"},
    {"shell/master/surfaces.txt",
     "surface0-9\n{\n}\nsurface10\n{\n}\nsurface20-21\n{\n}\n"
     "sakura.surface.alias\n{\nsmile,[3]\n}\nkero.surface.alias\n{\ngrin,[10]\n}\n"},
};

// Builds the report afresh for each test, so no state passes between them. The tree is local and
// gone when the report is returned, so the tests read a report that has outlived its source.
GhostReport Report() {
  const ssp::ghost::MapTree tree(kGhost);
  return ssp::BuildGhostReport(tree, "", [](std::string_view cp932) {
    // The callback receives a script in code page 932 and splits it with the built-in elements.
    // The lead bytes matter because the second byte of a character in that code page can be 5C,
    // the backslash, which would otherwise look like the start of a tag.
    return ssp::ScriptElements::From(
        cp932, ssp::test_support::BuiltinSetElements<ssp::Element>(
                   std::string(cp932), ssp::language::LeadBytesOfCodePage(932)));
  });
}

TEST(GhostReport, WhatTheGhostIsMadeOf) {
  const GhostReport r = Report();
  EXPECT_EQ(r.name, "Report");
  EXPECT_EQ(r.sakura_name, "Sakura");
  EXPECT_EQ(r.shiori, "yaya.dll");
  EXPECT_EQ(r.dialect, "yaya");
  std::vector<std::string> dictionaries;
  // The encoding is shown for loaded dictionaries only. c.dic lies in the folder but yaya.txt does
  // not name it, so it is listed with "-".
  for (const GhostReport::Dictionary& d : r.dictionaries)
    dictionaries.push_back(d.path + " " + (d.loaded ? d.encoding : "-"));
  EXPECT_EQ(dictionaries,
            (std::vector<std::string>{"ghost/master/a.dic utf-8", "ghost/master/b.dic cp932",
                                      "ghost/master/c.dic -"}));
  ASSERT_EQ(r.shells.size(), 1u);
  EXPECT_EQ(r.shells[0].name, "Master");
  // Ranges that touch are joined: 0-9 and 10 become 0-10. That is 11 surfaces, and 20-21 adds 2,
  // which makes the 13 below.
  EXPECT_EQ(r.shells[0].surfaces, "0-10, 20-21");
  EXPECT_EQ(r.shells[0].surface_count, 13u);
  // The aliases are keyed by the character's number, with sakura as 0 and kero as 1.
  EXPECT_EQ(r.shells[0].aliases.at(0), std::vector<std::string>{"smile"});
  EXPECT_EQ(r.shells[0].aliases.at(1), std::vector<std::string>{"grin"});
  EXPECT_EQ(r.shells[0].bind_groups.at(0), 1u);
}

TEST(GhostReport, SurfacesPerCharacterAsTheScriptsSwitch) {
  const GhostReport r = Report();
  // A surface counts for the character in scope at that point. OnBoot shows 5, switches to
  // character 1 for 10, then returns to 0 for smile; OnMenu selects character 2 before 20. An
  // alias keeps its own name and is not turned into surface 3, and "\s0" without brackets counts
  // as surface 0.
  const std::map<std::size_t, std::map<std::string, std::size_t>> expected = {
      {0, {{"0", 1}, {"5", 1}, {"smile", 1}}}, {1, {{"10", 1}}}, {2, {{"20", 1}}}};
  EXPECT_EQ(r.surfaces_used, expected);
}

TEST(GhostReport, EventsDefinedAndRaised) {
  const GhostReport r = Report();
  std::vector<std::string> defined;
  // The place is the line of the function's name, counted from 1. Nothing from c.dic appears, as
  // it is not loaded.
  for (const GhostReport::Event& e : r.defined)
    defined.push_back(e.name + "@" + e.at.path + ":" + std::to_string(e.at.line));
  // The code page 932 dictionary's name is shown in UTF-8.
  EXPECT_EQ(defined,
            (std::vector<std::string>{"OnBoot@ghost/master/a.dic:1", "OnMenu@ghost/master/a.dic:5",
                                      "\xE3\x81\x82@ghost/master/b.dic:1"}));
  std::vector<std::string> raised;
  for (const GhostReport::Raised& e : r.raised) {
    // An event can be raised without any loaded dictionary defining it, and is then marked. OnGone
    // is such a one: a choice in a.dic leads to it and b.dic raises it, so its row collects both
    // places.
    std::string row = e.name + (e.defined ? "" : " (undefined)");
    for (const ssp::ReportPlace& p : e.at) row += " " + p.path + ":" + std::to_string(p.line);
    raised.push_back(row);
  }
  // The plain choice ID "tea" is no event.
  EXPECT_EQ(raised, (std::vector<std::string>{
                        "OnBoot ghost/master/b.dic:3",
                        "OnGone (undefined) ghost/master/a.dic:7 ghost/master/b.dic:3",
                        "OnMenu ghost/master/a.dic:3"}));
}

TEST(GhostReport, TagsAndCommandsCounted) {
  const GhostReport r = Report();
  // The forms with and without brackets count as one tag: 5, 10, smile and 20 in a.dic and "\s0"
  // in b.dic make 5. The 4 uses of "\!" divide into the 3 raise and 1 set checked below.
  EXPECT_EQ(r.tags.at("\\s"), 5u);
  EXPECT_EQ(r.tags.at("\\!"), 4u);
  EXPECT_EQ(r.tags.at("\\q"), 2u);
  EXPECT_EQ(r.tags.at("\\p"), 1u);
  const std::map<std::string, std::size_t> commands = {{"raise", 3}, {"set", 1}};
  EXPECT_EQ(r.commands, commands);
}

TEST(GhostReport, NoGhostGivesAnEmptyReport) {
  const std::map<std::string, std::string> files = {{"notes.txt", "nothing\n"}};
  const ssp::ghost::MapTree tree(files);
  // A tree without a ghost must give a report with empty fields and not an exception.
  const GhostReport r = ssp::BuildGhostReport(
      tree, "", [](std::string_view cp932) { return ssp::ScriptElements(cp932); });
  EXPECT_EQ(r.dialect, "");
  EXPECT_TRUE(r.dictionaries.empty());
  EXPECT_TRUE(r.raised.empty());
}

}  // namespace
