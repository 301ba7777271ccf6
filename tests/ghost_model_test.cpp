/*
 * Checks how a ghost's folder is read into a Ghost model, over trees held in memory (MapTree) and
 * on disk (DiskTree). A test lists its files as a map from path to bytes, hands them to a tree,
 * lets ReadGhost or Lookup work on it and compares the result with a literal expectation. Where
 * both trees are used, the same map is also written out through TempFolder, so one expectation
 * serves both. Described flattens the model to lines, so that a mismatch shows as text. The last
 * test leaves trees aside and asks which word of a surfaces line lies at a byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ghost.h"
#include "shell_words.h"

namespace {

namespace fs = std::filesystem;
using ssp::dialects::TextEncoding;
using ssp::ghost::DiskTree;
using ssp::ghost::Ghost;
using ssp::ghost::Lookup;
using ssp::ghost::MapTree;
using ssp::ghost::ReadGhost;
using ssp::ghost::Shiori;
using Files = std::map<std::string, std::string>;

// A folder under the system's temporary one, removed with the object.
class TempFolder {
 public:
  // A name not taken yet, made here (the folder's creation is what claims it), on every system.
  TempFolder() {
    std::random_device seed;
    for (;;) {
      path_ = fs::temp_directory_path() / ("ssp_ghost_" + std::to_string(seed()));
      // create_directory gives false when the folder exists already, and the loop then draws
      // another number. A failure such as a missing parent throws instead, so the loop cannot spin
      // on it.
      if (fs::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    std::error_code unused;
    // The overload with an error code reports a failure instead of throwing it; an exception
    // leaving a destructor would end the whole test program. A folder that cannot be removed is
    // left behind without failing the test.
    fs::remove_all(path_, unused);
  }
  const fs::path& Path() const { return path_; }

  // Writes each file of files below the folder.
  void Write(const Files& files) const {
    for (const auto& [name, bytes] : files) {
      const fs::path path = path_ / name;
      // An output stream creates a file but not its folders, so these come first. Folders that
      // exist already are no error, which lets many files share one parent.
      fs::create_directories(path.parent_path());
      // Binary mode keeps a "\n" from becoming "\r\n" on Windows, so disk and map hold the same
      // bytes. The stream is a temporary, closed at the end of the statement, so the bytes are
      // written out before a test reads them.
      std::ofstream(path, std::ios::binary) << bytes;
    }
  }

 private:
  fs::path path_;
};

// No value means that the bytes are read in neither encoding, which the tests tell apart from both
// names.
std::string EncodingName(std::optional<TextEncoding> e) {
  if (!e) return "none";
  return *e == TextEncoding::kUtf8 ? "utf-8" : "cp932";
}

// The model as lines, with every path below prefix (the tree's root as shown) made relative.
std::vector<std::string> Described(const Ghost& ghost, const std::string& prefix) {
  // generic_string writes forward slashes on every system, so one prefix fits everywhere. It is
  // cut only at the start of a text: with prefix "/t/x/", "/t/x/a.dic and /t/x/b.dic" keeps its
  // second path whole. Problems and warnings are plain strings and become paths just for this
  // call.
  const auto relative = [&](const fs::path& p) {
    std::string s = p.generic_string();
    if (!prefix.empty() && s.starts_with(prefix)) s.erase(0, prefix.size());
    return s;
  };
  // An empty root is a valid answer (the tree's own top), so has_root decides whether "-" stands
  // for a ghost without one.
  std::vector<std::string> lines = {
      "root " + (ghost.has_root ? ghost.root : "-"),
      "master " + ghost.master,
      "descript " + ghost.descript_path,
      "names " + ghost.name + "|" + ghost.sakura_name + "|" + ghost.kero_name,
      "charset " + ghost.charset,
      "shiori " + ghost.shiori_file + " " + std::string(ghost.dialect),
      "note " + ghost.dictionaries_note};
  // A ghost whose dictionaries no reader has read adds no lines here; its "note" line above tells
  // why.
  if (ghost.dictionaries) {
    for (const auto& f : ghost.dictionaries->loaded)
      lines.push_back("loaded " + relative(f.path) + " " + EncodingName(f.encoding));
    for (const auto& f : ghost.dictionaries->not_loaded)
      lines.push_back("not loaded " + relative(f));
    for (const std::string& p : ghost.dictionaries->problems)
      lines.push_back("problem " + relative(p));
  }
  for (const auto& shell : ghost.shells) {
    std::string line = "shell " + shell.name + " at " + shell.folder + ":";
    for (const std::string& f : shell.files) line += " " + f;
    lines.push_back(line);
  }
  for (const std::string& w : ghost.warnings) lines.push_back("warning " + relative(w));
  return lines;
}

// A small YAYA ghost with two shells; names in the configuration differ from the files' in case
// and slash, as a ghost written on Windows has them.
const Files kYayaGhost = {
    {"ghost/master/descript.txt",
     "\xEF\xBB\xBF"
     "charset,UTF-8\r\nname,Tiny\r\nsakura.name,Hana\r\nkero.name,Kuro\r\nshiori,yaya.dll\r\n"},
    {"ghost/master/yaya.dll", "MZ"},
    {"ghost/master/YAYA.txt",
     "charset, UTF-8\ndic, Dic\\Boot.dic\ndic, dic/talk.txt, Shift_JIS\ndicif, dic/none.dic\n"
     "dic, dic/missing.dic\ndicdir, Words\n"},
    {"ghost/master/dic/boot.dic", "OnBoot\n{\n\t\"\\0\\e\"\n}\n"},
    {"ghost/master/dic/talk.txt", "OnTalk\n{\n\t\"\x82\xA0\"\n}\n"},
    {"ghost/master/dic/old.dic", ""},
    {"ghost/master/words/b.dic", ""},
    {"ghost/master/words/a.dic", ""},
    {"shell/master/descript.txt", "charset,UTF-8\nname,Default\n"},
    {"shell/master/surface0.png", "png"},
    {"shell/master/surfaces.txt", "charset,Shift_JIS\n"},
    {"shell/summer/descript.txt", "name,Summer\n"},
    {"shell/summer/parts/hat.png", "png"},
    {"shell/empty/readme.txt", "not a shell: no descript.txt"},
};

TEST(GhostModel, TheSameGhostOnDiskAndInAMapGivesTheSameModel) {
  // Loaded files stand in the configuration's order, with the files of a dicdir in name order. The
  // dicif file is absent without a problem, while the absent dic file gives one. talk.txt is cp932
  // by the charset on its own line, the others follow the configuration's UTF-8. old.dic is named
  // nowhere and so not loaded, and shell/empty has no descript.txt and so is no shell.
  const std::vector<std::string> expected = {
      "root ",
      "master ghost/master",
      "descript ghost/master/descript.txt",
      "names Tiny|Hana|Kuro",
      "charset UTF-8",
      "shiori yaya.dll yaya",
      "note ",
      "loaded ghost/master/dic/boot.dic utf-8",
      "loaded ghost/master/dic/talk.txt cp932",
      "loaded ghost/master/words/a.dic utf-8",
      "loaded ghost/master/words/b.dic utf-8",
      "not loaded ghost/master/dic/old.dic",
      "problem ghost/master/dic/missing.dic: the configuration loads this dictionary, which does "
      "not exist",
      "shell Default at shell/master: descript.txt surface0.png surfaces.txt",
      "shell Summer at shell/summer: descript.txt parts/hat.png",
  };
  const MapTree map(kYayaGhost);
  EXPECT_EQ(Described(ReadGhost(map), ""), expected);

  TempFolder folder;
  folder.Write(kYayaGhost);
  const DiskTree disk(folder.Path());
  // The prefix ends in a slash, so that what is left starts with "ghost/" as in the map and not
  // with "/ghost/".
  EXPECT_EQ(Described(ReadGhost(disk), folder.Path().generic_string() + "/"), expected);

  // The master folder given directly is the same ghost, its paths now below it.
  const Ghost master = ReadGhost(map, "ghost/master");
  // The tree still begins above the ghost, so the root is the tree's top although reading started
  // two folders below it.
  EXPECT_EQ(master.root, "");
  EXPECT_TRUE(master.has_root);
  EXPECT_EQ(master.shells.size(), 2u);
  // This tree begins at the master folder itself, so the ghost's root lies outside it and is
  // written as two steps up. The two shells are found by that way, which shows that a disk tree
  // can be followed above its own top.
  const DiskTree master_disk(folder.Path() / "ghost" / "master");
  const Ghost on_disk = ReadGhost(master_disk);
  EXPECT_EQ(on_disk.root, "../..");
  EXPECT_EQ(on_disk.shells.size(), 2u);
  ASSERT_TRUE(on_disk.dictionaries);
  EXPECT_EQ(on_disk.dictionaries->loaded.size(), 4u);
}

TEST(GhostModel, DescriptSettings) {
  struct Case {
    const char* bytes;
    const char* key;
    // No value means that the key is absent, which is different from a key with an empty value.
    std::optional<std::string> value;
  };
  // Only the first comma splits a line, so "hat,red" stays one value. Two slashes make a comment
  // at the start of a line but not inside a value, or the address would be cut after "http:".
  const Case kCases[] = {
      {"name,A\n", "name", "A"},
      {"\xEF\xBB\xBFname,A\n", "name", "A"},  // byte order mark skipped
      {"  name , A  \r\n", "name", "A"},      // blanks and CR dropped
      {"Name,A\n", "NAME", "A"},              // keys without case
      {"name,A\nname,B\n", "name", "A"},      // the first wins
      {"// name,A\nname,B\n", "name", "B"},   // a comment line
      {"sakura.bindgroup0.name,hat,red\n", "sakura.bindgroup0.name", "hat,red"},
      {"homeurl,http://example.com/\n", "homeurl", "http://example.com/"},
      {"name\n", "name", std::nullopt},  // no comma: no setting
      {"name,A", "name", "A"},           // no line end at the end
      {"", "name", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const ssp::ghost::Descript d = ssp::ghost::Descript::Read(c.bytes);
    const std::optional<std::string_view> got = d.Value(c.key);
    // The view is copied into a string so that both sides have the same type; an absent key stays
    // absent rather than turning into an empty text.
    EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.value);
  }
}

TEST(GhostModel, ShioriDetection) {
  struct Case {
    Files files;  // below ghost/master
    Shiori shiori;
    const char* dialect;
    const char* note;
  };
  // A name known from the shiori line decides by itself, without case and with a trailing comment
  // ignored. With no such line, a file such as yaya.txt or satori_conf.txt decides. shiori.dll
  // names no particular one, so the project file settles it, whereas kawari.dll stays unknown even
  // beside a yaya.txt. The last case has no descript.txt at all and still gives a model.
  const Case kCases[] = {
      {{{"descript.txt", "shiori,yaya.dll\n"}, {"yaya.txt", ""}}, Shiori::kYaya, "yaya", ""},
      {{{"descript.txt", "shiori,aya.dll\n"}, {"aya.txt", ""}}, Shiori::kYaya, "yaya", ""},
      {{{"descript.txt", "shiori,AYA5.DLL // old\n"}, {"aya5.txt", ""}}, Shiori::kYaya, "yaya", ""},
      {{{"descript.txt", "name,x\n"}, {"yaya.txt", ""}}, Shiori::kYaya, "yaya", ""},
      {{{"descript.txt", "shiori,yaya.dll\n"}},
       Shiori::kYaya,
       "yaya",
       ""},  // the configuration missing is the reader's problem, not another SHIORI
      {{{"descript.txt", "shiori,satori.dll\n"}}, Shiori::kSatori, "satori", ""},
      {{{"descript.txt", "name,x\n"}, {"satori_conf.txt", ""}}, Shiori::kSatori, "satori", ""},
      {{{"descript.txt", "shiori,aosora.dll\n"}},
       Shiori::kAosora,
       "aosora",
       ""},  // the project file missing is the reader's problem
      {{{"descript.txt", "shiori,shiori.dll\n"}, {"Ghost.asproj", "main.as\n"}},
       Shiori::kAosora,
       "aosora",
       ""},
      {{{"descript.txt", "shiori,kawari.dll\n"}, {"yaya.txt", ""}},
       Shiori::kUnknown,
       "",
       "no known SHIORI"},
      {{{"descript.txt", "name,x\n"}}, Shiori::kUnknown, "", "no known SHIORI"},
      {{{"dic/a.dic", ""}}, Shiori::kUnknown, "", "no known SHIORI"},
  };
  for (const Case& c : kCases) {
    Files files;
    std::string trace;
    for (const auto& [name, bytes] : c.files) {
      // The cases are written relative to the master folder, so the prefix is added here for
      // ReadGhost to find them from the tree's top.
      files["ghost/master/" + name] = bytes;
      trace += name + ": " + bytes + "; ";
    }
    SCOPED_TRACE(trace);
    // The tree is a temporary that ends with this statement, so the checks below look at a model
    // that has outlived its tree.
    const Ghost ghost = ReadGhost(MapTree(files));
    EXPECT_EQ(ghost.shiori, c.shiori);
    EXPECT_EQ(ghost.dialect, c.dialect);
    EXPECT_EQ(ghost.dictionaries_note, c.note);
    // The note and the dictionaries exclude each other: an empty note goes with dictionaries that
    // were read, any other note with none.
    EXPECT_EQ(ghost.dictionaries.has_value(),
              std::string_view(c.note).empty());  // a reader read it
  }
}

TEST(GhostModel, PathsAreFoundWithoutCaseAndWithEitherSlash) {
  // The three twins differ only in case. In byte order capitals come before small letters, so they
  // sort as FILE.dic, File.dic, file.dic.
  const Files kFiles = {{"dic/other/Miniuse.dic", "a"}, {"Dic2/x.txt", "b"},
                        {"twins/File.dic", "c"},        {"twins/file.dic", "d"},
                        {"twins/FILE.dic", "e"},        {"deep/a/b/c.txt", "f"}};
  struct Case {
    const char* written;
    std::optional<std::string> found;
    std::size_t warnings;
  };
  // A name is compared without case at each step of the path, and the result has the stored
  // spelling. "twins/file.dic" exists exactly as written and still gives FILE.dic, because the
  // first twin stands for all of them. The empty path is the tree's top, found as an empty text
  // and not as no value.
  const Case kCases[] = {
      {"dic/other/Miniuse.dic", "dic/other/Miniuse.dic", 0},  // exact
      {"dic\\other\\miniuse.dic", "dic/other/Miniuse.dic", 0},
      {"DIC/OTHER/MINIUSE.DIC", "dic/other/Miniuse.dic", 0},
      {"./dic//other/../other/miniuse.dic", "dic/other/Miniuse.dic", 0},
      {"dic2\\X.TXT", "Dic2/x.txt", 0},
      {"deep\\A/b\\C.txt", "deep/a/b/c.txt", 0},
      {"twins/file.dic", "twins/FILE.dic", 1},       // the first in name order, with a warning
      {"dic/other/miniuse.dic/x", std::nullopt, 0},  // a file is no folder
      {"dic/other/missing.dic", std::nullopt, 0},
      {"../dic/other/miniuse.dic", std::nullopt, 0},  // nothing above a map's root
      {"", "", 0},
  };
  TempFolder folder;
  folder.Write(kFiles);
  const MapTree map(kFiles);
  const DiskTree disk(folder.Path());
  // A disk that folds case (Windows) holds one of the twins, so its name clashes with none.
  const bool disk_folds_case =
      std::distance(fs::directory_iterator(folder.Path() / "twins"), fs::directory_iterator()) == 1;
  // The casts give both pointers one type, which the braced list needs for its element type to be
  // deduced.
  for (const ssp::ghost::FileTree* tree : {static_cast<const ssp::ghost::FileTree*>(&map),
                                           static_cast<const ssp::ghost::FileTree*>(&disk)}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(tree == &map ? "map: " : "disk: ") + c.written);
      // A new Lookup for each case starts without warnings, so the counts below belong to this
      // path alone.
      Lookup lookup(*tree);
      // Only the number of warnings changes on a disk that folds case. Write goes through the map
      // in order and creates FILE.dic first; the other two then open that same entry, so the
      // expected path holds there too.
      const std::size_t warnings = tree == &disk && disk_folds_case ? 0 : c.warnings;
      EXPECT_EQ(lookup.Find(c.written), c.found);
      EXPECT_EQ(lookup.Warnings().size(), warnings);
      // A clash is said once however often the name is looked up.
      lookup.Find(c.written);
      EXPECT_EQ(lookup.Warnings().size(), warnings);
    }
  }
  Lookup lookup(map);
  lookup.Find("TWINS/File.DIC");
  ASSERT_EQ(lookup.Warnings().size(), 1u);
  // Three files clash, yet there is one warning, and it names the first two in order.
  EXPECT_EQ(lookup.Warnings()[0],
            "twins/FILE.dic and twins/File.dic differ only in case, which the baseware's file "
            "system does not tell apart; the first is read, rename or remove the other");
  // The folder exists, but FindFile accepts files only. FindFolder accepts it in another case and
  // returns the name as stored.
  EXPECT_EQ(lookup.FindFile("twins"), std::nullopt);
  EXPECT_EQ(lookup.FindFolder("TWINS"), "twins");
}

TEST(GhostModel, AMapTakesEitherSlashAndListsItsFolders) {
  // The map is given no folders: "a" and "a/b" exist because file paths run through them. The key
  // with backslashes and the one with a slash must end up in the same "a".
  const MapTree map({{"a\\b\\c.txt", "1"}, {"a/d.txt", "2"}, {"e.txt", "3"}});
  EXPECT_EQ(map.Read("a/b/c.txt"), "1");
  EXPECT_EQ(map.KindOf("a/b"), ssp::ghost::EntryKind::kFolder);
  EXPECT_EQ(map.KindOf("a/b/c.txt"), ssp::ghost::EntryKind::kFile);
  EXPECT_EQ(map.KindOf("a/x"), ssp::ghost::EntryKind::kNone);
  std::vector<std::string> names;
  for (const auto& e : map.List("a")) names.push_back(e.name);
  // A listing holds direct children, folders and files together in name order; c.txt is one level
  // deeper and not in it. At the top, "a" appears once although two files lie below it.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d.txt"}));
  names.clear();
  for (const auto& e : map.List("")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "e.txt"}));
  // Listing a file gives an empty list, not an error.
  EXPECT_TRUE(map.List("e.txt").empty());
}

TEST(GhostModel, TheConfigurationsDictionariesInTwoCasesAreOneFileAndAWarning) {
  const Files kFiles = {
      {"ghost/master/descript.txt", "shiori,yaya.dll\n"},
      {"ghost/master/yaya.txt",
       "charset,UTF-8\ndic, dic\\other\\miniuse.dic\ndic, DIC/Other/MINIUSE.dic\n"},
      {"ghost/master/dic/other/Miniuse.dic", ""},
      {"ghost/master/dic/other/miniuse.dic", ""},
  };
  const Ghost ghost = ReadGhost(MapTree(kFiles));
  // The configuration's first line spells the second file exactly, yet both lines lead to
  // Miniuse.dic, as "M" sorts before "m". It is therefore loaded once, and the other twin counts
  // as not loaded.
  EXPECT_EQ(Described(ghost, ""),
            (std::vector<std::string>{
                "root ", "master ghost/master", "descript ghost/master/descript.txt", "names ||",
                "charset ", "shiori yaya.dll yaya", "note ",
                "loaded ghost/master/dic/other/Miniuse.dic utf-8",
                "not loaded ghost/master/dic/other/miniuse.dic",
                "warning ghost/master/dic/other/Miniuse.dic and "
                "ghost/master/dic/other/miniuse.dic differ only in case, which the baseware's "
                "file system does not tell apart; the first is read, rename or remove the other"}));
  ASSERT_TRUE(ghost.dictionaries);
  // Described prints the ghost's warnings only, so the reader's own list is compared here: the
  // clash must reach both, with nothing added on the way.
  EXPECT_EQ(ghost.dictionaries->warnings, ghost.warnings);
}

TEST(GhostModel, Encodings) {
  struct Case {
    const char* bytes;
    const char* charset;
    const char* expected;
  };
  // A named charset is taken without checking the bytes: 82 A0 is not valid UTF-8 but stays
  // "utf-8" when so named. Without one, a single bad sequence is enough for cp932, as in E3 81 82
  // 82 A0, where the lone 82 cannot start a character. The bytes are C strings, so the UTF-16 case
  // arrives as FF FE 68, cut at its zero byte.
  const Case kCases[] = {
      {"plain ascii", "", "utf-8"},
      {"\xEF\xBB\xBF\x82\xA0", "", "utf-8"},   // a byte order mark wins over the bytes
      {"\xE3\x81\x82", "", "utf-8"},           // valid UTF-8
      {"\x82\xA0\x82\xA2", "", "cp932"},       // not UTF-8
      {"\xE3\x81\x82\x82\xA0", "", "cp932"},   // UTF-8 but for one pair: not valid
      {"\xE3\x81", "", "cp932"},               // a sequence cut off by the end
      {"\xFF\xFEh\0", "", "none"},             // UTF-16
      {"\xE3\x81\x82", "Shift_JIS", "cp932"},  // a charset named wins
      {"\x82\xA0", "utf-8", "utf-8"},
      {"\x82\xA0", "EUC_JP", "none"},  // one that is not read
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.bytes) + " / " + c.charset);
    EXPECT_EQ(EncodingName(ssp::ghost::EncodingOfBytes(c.bytes, c.charset)), c.expected);
  }
}

TEST(GhostModel, EncodingOfEachFile) {
  const MapTree map(kYayaGhost);
  const Ghost ghost = ReadGhost(map);
  struct Case {
    const char* path;
    const char* bytes;
    const char* expected;
  };
  // The bytes are chosen so that they cannot give the answer by accident: boot.dic gets bytes that
  // are not UTF-8 and descript.txt gets no charset line, yet both are utf-8. The surfaces and
  // summer cases have valid UTF-8 after a charset line that overrules it. other.txt is not in the
  // map at all, so only its bytes are left to judge by.
  const Case kCases[] = {
      {"ghost/master/dic/talk.txt", "", "cp932"},  // the configuration's charset
      {"ghost/master/dic/boot.dic", "\x82\xA0", "utf-8"},
      {"ghost/master/descript.txt", "\x82\xA0", "utf-8"},  // its charset line
      {"shell/master/surfaces.txt", "charset,Shift_JIS\n\xE3\x81\x82", "cp932"},  // first line
      {"shell/summer/descript.txt", "name,x\ncharset,Shift_JIS\n\xE3\x81\x82", "cp932"},
      {"shell/summer/other.txt", "\xE3\x81\x82", "utf-8"},  // from its bytes
      {"shell/summer/other.txt", "\x82\xA0", "cp932"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(EncodingName(ssp::ghost::EncodingOfFile(ghost, map, c.path, c.bytes)), c.expected);
  }
}

}  // namespace

// Where a method or interval word goes on a line of a surfaces*.txt: the slot at a byte, as
// hover (the whole line) and completion (the line up to the cursor) ask for it.
TEST(ShellWordsTest, TheSlotOfAMethodOrIntervalWordOnALine) {
  using ssp::ghost::ShellWordKind;
  struct Case {
    const char* line;
    std::size_t at;
    ShellWordKind kind;
    const char* word;  // the slot's bytes
  };
  // A slot also exists where nothing is typed yet: in "element0," byte 9 is the line's end and the
  // word is empty. Blanks around a word are outside its slot, and "talk+bind" holds two slots
  // split at the plus. The method follows the key directly in "animation1.pattern0", but comes
  // after the surface and the wait in "0pattern0". A key without its number, such as "elementx",
  // has no slot.
  const Case kCases[] = {
      {"element0,overlay,eyes.png,0,0", 10, ShellWordKind::kMethod, "overlay"},
      {"  Element12, base ,a.png", 13, ShellWordKind::kMethod, "base"},
      {"element0,", 9, ShellWordKind::kMethod, ""},
      {"element0,ov", 11, ShellWordKind::kMethod, "ov"},
      {"element0,overlay,eyes.png", 20, ShellWordKind::kNone, ""},  // the file
      {"element0,overlay", 3, ShellWordKind::kNone, ""},            // the key
      {"elementx,overlay", 10, ShellWordKind::kNone, ""},
      {"animation1.interval,sometimes", 22, ShellWordKind::kInterval, "sometimes"},
      {"animation1.interval,talk+bind", 26, ShellWordKind::kInterval, "bind"},
      {"animation1.interval,talk+bind", 21, ShellWordKind::kInterval, "talk"},
      {"animation1.interval,random,5", 27, ShellWordKind::kNone, ""},
      {"animation1.pattern0,overlay,3,50,0,0", 21, ShellWordKind::kMethod, "overlay"},
      {"animation1.pattern,overlay", 21, ShellWordKind::kNone, ""},
      {"animation1.option,exclusive", 20, ShellWordKind::kNone, ""},
      {"0interval,rarely", 11, ShellWordKind::kInterval, "rarely"},
      {"0pattern0,300,5,overlay,0,0", 18, ShellWordKind::kMethod, "overlay"},
      {"0pattern0,300,5,overlay,0,0", 11, ShellWordKind::kNone, ""},  // the surface
      {"collision0,0,0,10,10,Head", 12, ShellWordKind::kNone, ""},
      {"", 0, ShellWordKind::kNone, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.at));
    const std::string_view line = c.line;
    const ssp::ghost::ShellWordSlot slot = ssp::ghost::ShellWordSlotAt(line, c.at);
    EXPECT_EQ(slot.kind, c.kind);
    // The bounds are compared only for a real slot; the end is one past the last byte, so an empty
    // word has both bounds equal.
    if (c.kind != ShellWordKind::kNone) {
      EXPECT_EQ(line.substr(slot.begin, slot.end - slot.begin), c.word);
    }
  }
  // Every word has its line; a word is found without case.
  for (const ssp::ghost::ShellWord& w : ssp::ghost::MethodWords()) EXPECT_FALSE(w.meaning.empty());
  for (const ssp::ghost::ShellWord& w : ssp::ghost::IntervalWords())
    EXPECT_FALSE(w.meaning.empty());
  // The assertion stops the test on a null pointer, which the next line would otherwise follow.
  ASSERT_NE(ssp::ghost::FindShellWord(ShellWordKind::kMethod, "OverLay"), nullptr);
  EXPECT_EQ(ssp::ghost::FindShellWord(ShellWordKind::kMethod, "OverLay")->word, "overlay");
  // The two kinds have separate lists, so a method's word is not found among the intervals.
  EXPECT_EQ(ssp::ghost::FindShellWord(ShellWordKind::kInterval, "overlay"), nullptr);
}
