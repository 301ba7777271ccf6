// The Satori reader: the ghost's files as Satori finds them, the script of each construct as
// Satori builds it (what it puts in, what it computes), the names it defines, and the checker's
// findings on the fixture ghost at the dictionary's line and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "file_tree.h"
#include "finding_places.h"
#include "rules.h"
#include "satori.h"

namespace {

namespace fs = std::filesystem;
using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;
namespace satori = ssp::dialects::satori;

// A script's text with each placeholder shown as "<?>" and each remark as "{rule}" after it.
std::string Shown(const ssp::dialects::Script& s, TextEncoding encoding) {
  const std::string_view placeholder = ssp::dialects::PlaceholderIn(encoding);
  std::string out;
  for (std::size_t i = 0; i < s.text.size();) {
    if (s.text.compare(i, placeholder.size(), placeholder) == 0) {
      out += "<?>";
      for (const auto& r : s.remarks)
        if (r.offset == i) {
          out += '{';
          out += ssp::RuleName(r.rule);
          out += '}';
        }
      i += placeholder.size();
    } else {
      out += s.text[i++];
    }
  }
  return out;
}

std::vector<std::string> ScriptsOf(const std::vector<Dictionary>& dictionaries) {
  std::vector<std::string> out;
  for (const auto& s : satori::ReadScripts(dictionaries)) {
    EXPECT_EQ(s.text.size(), s.origin.size());
    for (const std::uint32_t at : s.origin) EXPECT_LT(at, dictionaries[s.dictionary].bytes.size());
    out.push_back(Shown(s, dictionaries[s.dictionary].encoding));
  }
  return out;
}

// Each construct, written rightly and wrongly, and the scripts Satori hands the baseware for it.
TEST(SatoriReader, ScriptsAsSatoriBuildsThem) {
  struct Case {
    const char* name;
    const char* dictionary;  // UTF-8
    std::vector<std::string> scripts;
  };
  const Case kCases[] = {
      {"the header before the first unit is a comment", "\\y\n＊OnBoot\nはい\n", {"はい\\n"}},
      {"speakers: the first ： selects \\0, each next one switches",
       "＊a\n：おはよう\n：うん：そう\n",
       {"\\0おはよう\\n\\1うん\\0そう\\n"}},
      {"faces in half- and full-width digits, and hiding",
       "＊a\n（5）（１２）（-1）（－１）\n",
       {"\\s[5]\\s[12]\\s[-1]\\s[-1]\\n"}},
      {"any other （…） is computed, inside tag brackets too",
       "＊a\n\\q[（label）,Id]（x（y））\n",
       {"\\q[<?>,Id]<?>\\n"}},
      {"when and if: their text arguments are scripts of their own",
       "＊a\n（when,（x）>1,\\y,ふつう）（if、a、b,c、d）\n",
       {"\\y", "ふつう", "b,c", "d", "<?><?>\\n"}},
      {"a call nested in an argument is read there",
       "＊a\n（when,c,（when,d,x,y））\n",
       {"x", "y", "<?>", "<?>\\n"}},
      {"choices",
       "＊a\n＿はい\tOnYes\n＿いいえ\n＿送る\tOnSend\tr0\tr1\n",
       {"\\q[はい,OnYes]\\n\\q[いいえ,いいえ]\\n\\q[送る,OnSend,r0,r1]\\n"}},
      {"a \",\" or \"]\" in a choice's label is a remark, once, without its tag",
       "＊a\n＿a,b\tId\n＿c]\n＿\"d,e\"\tId\n＿f\\]g\tId\n",
       {"\\q[a<?>{choice-label}b,Id]\\n\\q[c<?>{choice-label},c<?>]\\n\\q[\"d,e\",Id]\\n"
        "\\q[f\\]g,Id]\\n"}},
      {"assignments, jumps, comments and the other ghost's line give no text",
       "＊a\n→other\n＄x\t\\y\n＞b\t（c）\n≫d\n≧e\n＃\\y\nはい＃\\y\n",
       {"はい\\n"}},
      {"φ escapes the next character, and joins a line at its end",
       "＊a\nφ（φ）φ＃φφ\nlongφ\n\tline\n",
       {"（）＃φ\\nlong\tline\\n"}},
      {"lines inside an open （ are joined, their leading tabs dropped",
       "＊a\n（when,c,\n\t\tx,\n\ty）z\n",
       {"x", "y", "<?>z\\n"}},
      {"a （ open at the end of the file is a remark, and read as text",
       "＊a\n（x\n（y）\n（\n＊b\nz\n",
       {"<?>{unclosed-call}<?>{unclosed-call}", "（x\\n<?>\\n（\\n", "z\\n"}},
      {"word groups: each word a script", "＠w\nりんご\n\nみかん（x）\n", {"りんご", "みかん<?>"}},
      {"trailing blank lines of a talk are dropped, a blank line inside is a line end",
       "＊a\nx\n\ny\n\n\n＊b\n",
       {"x\\n\\ny\\n"}},
      {"CR LF line ends", "＊a\r\nx\r\n：y\r\n", {"x\\n\\0y\\n"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScriptsOf({{"dic.txt", c.dictionary, TextEncoding::kUtf8}}), c.scripts);
  }
}

// replace.txt rewrites each joined line in the sorted order of its from-strings ("a" before
// "ab", which then never matches; a tag it makes is checked, one it removes is gone; a line with
// two tabs together is not read); replace_after.txt rewrites the finished script. A rule
// file in one encoding applies to a dictionary in the other.
TEST(SatoriReader, RewritesAsSatoriAppliesThem) {
  const std::vector<Dictionary> dictionaries = {
      {"replace.txt", "ab\tX\na\tY\nｗ９\t\\w9\n\\zz\t\nZq\t\t2\n", TextEncoding::kUtf8},
      {"replace_after.txt", "\\n\\q\t\\q\n［Ｋ］\t\\k\n", TextEncoding::kUtf8},
      {"dic.txt", "＊a\nab a ｗ９\\zz\n＿l,m\tId\n［Ｋ］Zq\n", TextEncoding::kUtf8},
      // ｗ９ in code page 932
      {"dic2.txt", "\x81\x96\x61\n\x82\x97\x82\x58\n", TextEncoding::kCp932},
  };
  EXPECT_EQ(
      ScriptsOf(dictionaries),
      (std::vector<std::string>{"Yb Y \\w9\\q[l<?>{choice-label}m,Id]\\n\\kZq\\n", "\\w9\\n"}));
}

// A ghost as Satori finds its files: descript.txt's shiori line, the rule files first, the
// dictionaries that satori_conf.txt places, each file's encoding, and what is not read.
TEST(SatoriReader, DiscoversTheFilesSatoriReads) {
  const std::string cp932_text = "\x82\xA0";  // あ, not valid UTF-8
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> loaded;  // "PATH ENCODING"
    std::vector<std::string> not_loaded = {};
    std::size_t problems = 0, warnings = 0;
  };
  const Case kCases[] = {
      {"the dictionaries in name order, each in its encoding",
       {{"ghost/master/descript.txt", "shiori,satori.dll\n"},
        {"ghost/master/dic_b.txt", cp932_text},
        {"ghost/master/DicA.txt", "\xEF\xBB\xBF" + cp932_text},
        {"ghost/master/replace_after.txt", ""},
        {"ghost/master/replace.txt", cp932_text},
        {"ghost/master/dic_c.txt", "ascii"},
        {"ghost/master/talk.txt", ""},
        {"ghost/master/sub/dic_d.txt", ""}},
       {"ghost/master/replace.txt cp932", "ghost/master/replace_after.txt utf-8",
        "ghost/master/DicA.txt utf-8", "ghost/master/dic_b.txt cp932",
        "ghost/master/dic_c.txt utf-8"},
       {"ghost/master/sub/dic_d.txt"}},
      {"satori_bootconf.txt makes files UTF-8",
       {{"ghost/master/descript.txt", "shiori,Satori.DLL\n"},
        {"ghost/master/satori_bootconf.txt", "is_utf8_dic,true\n"},
        {"ghost/master/replace.txt", cp932_text},
        {"ghost/master/dic.txt", cp932_text}},
       {"ghost/master/replace.txt cp932", "ghost/master/dic.txt utf-8"}},
      {"is_utf8_all covers the rule files too",
       {{"ghost/master/descript.txt", "shiori,satori.dll\n"},
        {"ghost/master/satori_bootconf.txt", "is_utf8_all,true\n"},
        {"ghost/master/replace.txt", cp932_text}},
       {"ghost/master/replace.txt utf-8"}},
      {"＄辞書フォルダ, prefix and extension from satori_conf.txt's ＊初期化",
       {{"ghost/master/descript.txt", "shiori,satori.dll\n"},
        {"ghost/master/satori_conf.txt",
         "＊初期化\n＄辞書フォルダ\ttalk,more\n＄辞書接頭辞\tsay\n＄辞書拡張子\tdat\n＊other\n"},
        {"ghost/master/talk/say1.dat", ""},
        {"ghost/master/talk/dic1.txt", ""},
        {"ghost/master/more/SAY2.DAT", ""},
        {"ghost/master/say0.dat", ""}},
       {"ghost/master/talk/say1.dat utf-8", "ghost/master/more/SAY2.DAT utf-8"}},
      {"settings outside ＊初期化, or computed, are not read; a missing folder is a problem",
       {{"ghost/master/descript.txt", "shiori,satori.dll\n"},
        {"ghost/master/satori_conf.txt",
         "＄辞書フォルダ\tx\n＊初期化\n＄辞書接頭辞\t（p）\n＊初期化\n＄辞書フォルダ\tnone\n"},
        {"ghost/master/dic.txt", ""}},
       {},
       {"ghost/master/dic.txt"},
       1,
       1},
      {"an encrypted dictionary is a problem",
       {{"ghost/master/descript.txt", "shiori,satori.dll\n"},
        {"ghost/master/dic.sat", ""},
        {"ghost/master/dic.txt", ""}},
       {"ghost/master/dic.txt utf-8"},
       {},
       1},
      {"no shiori line: satori_conf.txt tells",
       {{"ghost/master/descript.txt", "name,x\n"},
        {"ghost/master/satori_conf.txt", ""},
        {"ghost/master/dic.txt", ""}},
       {"ghost/master/dic.txt utf-8"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ssp::ghost::MapTree tree(c.files);
    ssp::ghost::Lookup files(tree);
    const auto ghost = satori::DiscoverGhost(files, "");
    ASSERT_TRUE(ghost);
    std::vector<std::string> loaded, not_loaded;
    for (const auto& f : ghost->loaded)
      loaded.push_back(f.path.generic_string() +
                       (f.encoding == TextEncoding::kUtf8 ? " utf-8" : " cp932"));
    for (const auto& f : ghost->not_loaded) not_loaded.push_back(f.generic_string());
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(not_loaded, c.not_loaded);
    EXPECT_EQ(ghost->problems.size(), c.problems);
    EXPECT_EQ(ghost->warnings.size(), c.warnings);
  }
}

TEST(SatoriReader, OtherGhostsAreNotSatoris) {
  const std::map<std::string, std::string> kGhosts[] = {
      {{"ghost/master/descript.txt", "shiori,yaya.dll\n"}, {"ghost/master/satori_conf.txt", ""}},
      {{"ghost/master/descript.txt", "name,x\n"}, {"ghost/master/dic.txt", ""}},
      {{"ghost/master/yaya.txt", ""}},
  };
  for (const auto& g : kGhosts) {
    const ssp::ghost::MapTree tree(g);
    ssp::ghost::Lookup files(tree);
    EXPECT_FALSE(satori::DiscoverGhost(files, ""));
  }
}

// Talks, word groups, jumps and choice IDs with their file and line, for whole-ghost checks.
TEST(SatoriReader, ListsTheNamesOfAGhost) {
  const std::vector<Dictionary> dictionaries = {
      {"a.txt", "head\n＊OnBoot\t（x）>1\n＞Next\tc\n＿はい\tOnYes\n＿いいえ\n",
       TextEncoding::kUtf8},
      {"b.txt", "\n＊\n（when,\nc,d）\n＠word\nw\n", TextEncoding::kUtf8},
  };
  std::vector<std::string> names;
  for (const satori::Name& n : satori::NamesIn(dictionaries))
    names.push_back(std::to_string(static_cast<int>(n.kind)) + " " + n.name + " " +
                    dictionaries[n.dictionary].path + ":" + std::to_string(n.line));
  EXPECT_EQ(names,
            (std::vector<std::string>{"0 OnBoot a.txt:2", "2 Next a.txt:3", "3 OnYes a.txt:4",
                                      "3 いいえ a.txt:5", "0  b.txt:2", "1 word b.txt:5"}));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// The checker on the fixture ghost (code page 932, with a UTF-8 dictionary and rule files): each
// planted mistake where it is written, and nothing that Satori puts in or computes.
TEST(SatoriCheck, FindsThePlantedMistakesWhereTheyAreWritten) {
  const fs::path master = fs::path(SSP_SATORI_FIXTURES) / "ghost" / "master";
  const auto ghost = satori::DiscoverGhost(master);
  ASSERT_TRUE(ghost);
  std::vector<Dictionary> dictionaries;
  for (const auto& f : ghost->loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(satori::SatoriDialect(), dictionaries, {}, [](std::string_view cp932) {
        return ssp::test_support::BuiltinSetElements<ssp::Element>(
            std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
      });
  std::vector<std::string> found;
  for (std::size_t k = 0; k < checks.size(); ++k)
    for (const ssp::Finding& f : checks[k].findings)
      found.push_back(fs::relative(ghost->loaded[k].path, master).generic_string() + ":" +
                      ssp::test_support::LineColumn(checks[k].source, f) + " " +
                      std::string(ssp::RuleName(f.rule)) + " " + f.text);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "dic/dic_main.txt:4:10 unknown-tag \\y",
                       "dic/dic_main.txt:6:3 choice-label ,",
                       "dic/dic_main.txt:7:3 choice-label ]",
                       "dic/dic_main.txt:15:21 unknown-tag \\y",    // in a when's argument
                       "dic/dic_main.txt:17:5 unknown-tag \\y",     // on a line joined inside （
                       "dic/dic_main.txt:20:3 unknown-tag \\y",     // on a line joined by φ
                       "dic/dic_main.txt:21:4 unknown-tag ｗＸ",    // made by replace.txt
                       "dic/dic_main.txt:21:9 unknown-tag ［Ｋ］",  // made by replace_after.txt
                       "dic/dic_main.txt:25:4 unknown-tag \\y",     // in a word
                       "dic/dic_main.txt:28:5 unclosed-parameter [500こんにちは",
                       "dic/dic_main.txt:29:2 unclosed-call （",
                       "dic/dic_utf8.txt:3:11 unknown-tag \\y",
                       "dic/dic_utf8.txt:4:3 choice-label ]",
                   }));
}

}  // namespace
