// The view of a ghost that a player draws: surfaces composed from their blocks, animations with
// their waits in milliseconds in both forms, masks beside pictures, and each script with the
// function or talk that holds it and its line.
#include "ghost_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using ssp::ghost::GhostView;
using ssp::ghost::MapTree;
using ssp::ghost::ShellView;
using ssp::ghost::SurfaceView;
using ssp::ghost::ViewGhost;
using Files = std::map<std::string, std::string>;

const SurfaceView* SurfaceOf(const ShellView& shell, std::int64_t id) {
  for (const SurfaceView& s : shell.surfaces)
    if (s.id == id) return &s;
  return nullptr;
}

Files YayaGhost() {
  return {
      {"ghost/master/descript.txt",
       "charset,UTF-8\r\nname,Tester\r\nsakura.name,Sakura\r\nkero.name,Kero\r\nshiori,yaya.dll\r\n"
       "kero.seriko.defaultsurface,11\r\n"},
      {"ghost/master/yaya.txt", "charset, UTF-8\r\ndic, boot.dic\r\n"},
      {"ghost/master/boot.dic",
       "OnBoot\r\n{\r\n  \"\\0\\s[0]Hello.\\e\"\r\n}\r\n\r\nOnClose\r\n{\r\n  \"\\0Bye "
       "%(x).\\e\"\r\n}\r\n"},
      {"shell/master/descript.txt", "charset,UTF-8\r\nname,Master\r\n"},
      {"shell/master/surface0.png", "png"},
      {"shell/master/surface0.pna", "pna"},
      {"shell/master/Parts.PNG", "png"},
      {"shell/master/surfaces.txt",
       "charset,UTF-8\r\ndescript\r\n{\r\nversion,1\r\n}\r\n"
       "surface0\r\n{\r\nanimation1.interval,random,5\r\n"
       "animation1.pattern0,overlay,100,50-80,3,4\r\nanimation1.pattern1,overlay,-1,40,0,0\r\n}\r\n"
       "surface10-11\r\n{\r\nelement0,base,surface0.png,0,0\r\nelement1,overlay,parts.png,-5,7\r\n}"
       "\r\n"
       "surface11\r\n{\r\nelement1,overlay,missing.png,1,2\r\n}\r\n"
       "surface100\r\n{\r\n}\r\n"},
      {"shell/old/descript.txt", "name,Old\r\n"},
      {"shell/old/surfaces.txt",
       "surface5\r\n{\r\n2interval,always\r\n2pattern0,7,12,overlay,1,2\r\n}\r\n"},
  };
}

TEST(GhostView, ComposesSurfacesFromTheirBlocks) {
  const Files files = YayaGhost();
  const GhostView view = ViewGhost(MapTree(files));
  EXPECT_EQ(view.name, "Tester");
  EXPECT_EQ(view.sakura_default, 0);
  EXPECT_EQ(view.kero_default, 11);
  ASSERT_EQ(view.shells.size(), 2u);
  const ShellView& master = view.shells[0];
  EXPECT_EQ(master.name, "Master");

  const SurfaceView* zero = SurfaceOf(master, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->picture.path, "shell/master/surface0.png");
  EXPECT_EQ(zero->picture.mask, "shell/master/surface0.pna");
  ASSERT_EQ(zero->animations.size(), 1u);
  EXPECT_EQ(zero->animations[0].interval, "random");
  EXPECT_EQ(zero->animations[0].interval_number, 5);
  ASSERT_EQ(zero->animations[0].patterns.size(), 2u);
  EXPECT_EQ(zero->animations[0].patterns[0].surface, 100);
  EXPECT_EQ(zero->animations[0].patterns[0].wait_ms, 50);
  EXPECT_EQ(zero->animations[0].patterns[0].x, 3);
  EXPECT_EQ(zero->animations[0].patterns[1].surface, -1);

  // A range gives both surfaces its elements; a later block's element 1 replaces the first's.
  const SurfaceView* ten = SurfaceOf(master, 10);
  const SurfaceView* eleven = SurfaceOf(master, 11);
  ASSERT_NE(ten, nullptr);
  ASSERT_NE(eleven, nullptr);
  ASSERT_EQ(ten->elements.size(), 2u);
  EXPECT_EQ(ten->elements[1].picture.path, "shell/master/Parts.PNG");  // found without case
  EXPECT_EQ(ten->elements[1].x, -5);
  EXPECT_EQ(ten->elements[1].y, 7);
  ASSERT_EQ(eleven->elements.size(), 2u);
  EXPECT_EQ(eleven->elements[1].picture.written, "missing.png");
  EXPECT_EQ(eleven->elements[1].picture.path, "");
  EXPECT_NE(SurfaceOf(master, 100), nullptr);

  // The old form's wait is in tens of milliseconds, its method after the wait.
  const SurfaceView* five = SurfaceOf(view.shells[1], 5);
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(five->animations.size(), 1u);
  EXPECT_EQ(five->animations[0].interval, "always");
  ASSERT_EQ(five->animations[0].patterns.size(), 1u);
  EXPECT_EQ(five->animations[0].patterns[0].method, "overlay");
  EXPECT_EQ(five->animations[0].patterns[0].surface, 7);
  EXPECT_EQ(five->animations[0].patterns[0].wait_ms, 120);
}

TEST(GhostView, ListsAtMostTheSurfacesAsked) {
  Files files = YayaGhost();
  files["shell/master/surfaces.txt"] = "surface0-99999999\r\n{\r\nelement0,base,a.png,0,0\r\n}\r\n";
  const GhostView view = ViewGhost(MapTree(files), "", 8);
  EXPECT_EQ(view.shells[0].surfaces.size(), 8u);
  EXPECT_EQ(view.shells[0].surfaces_left_out, 100000000u - 8u);
}

// Blocks that each give every surface elements of their own would make blocks times surfaces
// of them: past kMaxShellParts the rest of the blocks are left out, and counted.
TEST(GhostView, BoundsThePartsOfAShell) {
  Files files = YayaGhost();
  std::string surfaces;
  for (int i = 0; i < 400; ++i)
    surfaces += "surface0-999\r\n{\r\nelement" + std::to_string(i) + ",overlay,a.png,0,0\r\n}\r\n";
  files["shell/master/surfaces.txt"] = surfaces;
  const GhostView view = ViewGhost(MapTree(files));
  std::size_t parts = 0;
  for (const SurfaceView& s : view.shells[0].surfaces) parts += s.elements.size();
  EXPECT_LE(parts, ssp::ghost::kMaxShellParts + 1000);
  EXPECT_GT(view.shells[0].blocks_left_out, 0u);
  EXPECT_EQ(view.shells[0].surfaces.size(), 1000u);
}

// Elements written from the highest number down are put in order in one sort, not by an
// insertion each, which is quadratic in their number.
TEST(GhostView, OrdersElementsWrittenBackwards) {
  Files files = YayaGhost();
  std::string block = "surface7\r\n{\r\n";
  constexpr int kCount = 1 << 17;
  for (int i = kCount - 1; i >= 0; --i)
    block += "element" + std::to_string(i) + ",overlay,a.png,0,0\r\n";
  files["shell/master/surfaces.txt"] = block + "element5,base,b.png,1,1\r\n}\r\n";
  const GhostView view = ViewGhost(MapTree(files));
  const SurfaceView* seven = SurfaceOf(view.shells[0], 7);
  ASSERT_NE(seven, nullptr);
  ASSERT_EQ(seven->elements.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(seven->elements.front().index, 0);
  EXPECT_EQ(seven->elements.back().index, kCount - 1);
  EXPECT_EQ(seven->elements[5].method, "base");  // the later element 5 wins
}

TEST(GhostView, NamesEachScriptByItsFunction) {
  const Files files = YayaGhost();
  const GhostView view = ViewGhost(MapTree(files));
  EXPECT_EQ(view.dialect, "yaya");
  ASSERT_EQ(view.scripts.size(), 2u);
  struct Case {
    const char* name;
    std::size_t line;
    const char* text;
  };
  const Case kCases[] = {{"OnBoot", 3, "\\0\\s[0]Hello.\\e"},
                         {"OnClose", 8, "\\0Bye \xEE\x80\x80.\\e"}};
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(view.scripts[i].name, kCases[i].name);
    EXPECT_EQ(view.scripts[i].dictionary, "ghost/master/boot.dic");
    EXPECT_EQ(view.scripts[i].line, kCases[i].line);
    EXPECT_EQ(view.scripts[i].text, kCases[i].text);
  }
}

TEST(GhostView, NamesSatoriTalksAndConvertsCodePage932) {
  const Files files = {
      {"ghost/master/descript.txt", "name,S\r\nshiori,satori.dll\r\n"},
      // ＊OnBoot, then a line of dialogue, in code page 932.
      {"ghost/master/dic01.txt", "\x81\x96OnBoot\r\n\x82\xA0\r\n"},
  };
  const GhostView view = ViewGhost(MapTree(files));
  EXPECT_EQ(view.dialect, "satori");
  ASSERT_FALSE(view.scripts.empty());
  EXPECT_EQ(view.scripts[0].name, "OnBoot");
  EXPECT_EQ(view.scripts[0].line, 2u);
  EXPECT_NE(view.scripts[0].text.find("\xE3\x81\x82"), std::string::npos);  // あ
}

}  // namespace
