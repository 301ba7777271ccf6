// The YAYA reader: which texts of a dictionary are scripts, what YAYA makes of them, where each
// byte stands in the dictionary, and which files of a ghost are its dictionaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialect.h"
#include "text_encoding.h"
#include "text_position.h"
#include "yaya.h"

namespace {

namespace fs = std::filesystem;
using ssp::dialects::Dictionary;
using ssp::dialects::Script;
using ssp::dialects::TextEncoding;
using ssp::dialects::yaya::ReadScripts;

// A script with each placeholder written "{?}", for comparing with what a case expects.
std::string Shown(const Script& s, TextEncoding encoding = TextEncoding::kUtf8) {
  const std::string_view placeholder = ssp::dialects::PlaceholderIn(encoding);
  std::string out;
  for (std::size_t i = 0; i < s.text.size();) {
    if (s.text.compare(i, placeholder.size(), placeholder) == 0) {
      out += "{?}";
      i += placeholder.size();
    } else {
      out += s.text[i++];
    }
  }
  return out;
}

std::vector<std::string> ScriptsOf(std::vector<std::string> files) {
  std::vector<Dictionary> dictionaries;
  for (std::string& f : files)
    dictionaries.push_back({"case.dic", std::move(f), TextEncoding::kUtf8});
  std::vector<std::string> shown;
  for (const Script& s : ReadScripts(dictionaries)) shown.push_back(Shown(s));
  return shown;
}

struct Case {
  const char* what;
  std::vector<std::string> files;
  std::vector<std::string> scripts;
};

const Case kCases[] = {
    {"comments, never inside quotes",
     {"F\n{\n\t\"\\0a\" // \"\\0not\"\n\t/* \"\\0nor\n\t*/ \"\\_a[http://x]y\\_a\"\n}\n"},
     {"\\0a", "\\_a[http://x]y\\_a"}},
    {"doubled delimiters",
     {"F\n{\n\t\"\\_a[OnOpen,\"\"x\"\"]go\\_a\"\n\t'it''s'\n}\n"},
     {"\\_a[OnOpen,\"x\"]go\\_a", "it's"}},
    {"here-documents keep their lines; only <<\" expands",
     {"F\n{\n\t<<\"\n\t\\0%(_a)\n\t\\e\n\">>\n\t<<'\n%(_b)\n'>>\n}\n"},
     {"\t\\0{?}\n\t\\e", "%(_b)"}},
    {"a line continued in a literal and in code",
     {"F\n{\n\t\"\\0a /\n\t\tb\"\n\t_x = \"\\1\" + /\n\t\t\"c\"\n}\n"},
     {"\\0a b", "\\1c"}},
    {"macros: in quotes too, chained, #define for its file only, #globaldefine for later files",
     {"#define TEA milk\n#define A B\n#define B \\s[0]\n#globaldefine G \\0\nF\n{\n\t\"TEAcup "
      "A G\"\n}\n",
      "H\n{\n\t\"TEA G\"\n}\n"},
     {"milkcup \\s[0] \\0", "TEA \\0"}},
    {"%(...): opaque, brackets inside, not escaped by a backslash; '...' keeps it",
     {"F\n{\n\t\"\\s[%(_ids[2])]\\w%(RAND(9))\\%(_side)\"\n\t'\\s[%(x)]'\n}\n"},
     {"\\s[{?}]\\w{?}\\{?}", "\\s[%(x)]"}},
    {"%name: the longest of the ghost's names, an index after it; others stay meta words",
     {"me\n{\n\t\"x\"\n}\nmem\n{\n\t\"y\"\n}\nF\n{\n\t_path = \"\"\n\t\"%member %me %month "
      "%_path[0]\\x 100%\"\n}\n"},
     {"x", "y", "{?}ber {?} %month {?}\\x 100%"}},
    {"-- groups join, one candidate of each; : all joins every candidate",
     {"F\n{\n\t\"\\0\\s[0]\"\n\t--\n\t\"a\" ; \"b\"\n\t--\n\t\"\\e\"\n}\nG : "
      "all\n{\n\t'\\![*]\\q['\n"
      "\t\"Yes,OnYes\"\n\t']'\n}\n"},
     {"\\0\\s[0]a\\e", "{?}b{?}", "\\![*]\\q[Yes,OnYes]"}},
    {"+ and += build one script with placeholders for code",
     {"F\n{\n\t'\\![open,browser,' + url + ']'\n\t_t = '\\![open,browser,'\n\t_t += _url\n\t_t += "
      "']'\n\t_t\n}\n"},
     {"\\![open,browser,{?}]", "\\![open,browser,{?}]"}},
    {"data is no script: arguments of data functions, conditions, labels, comparisons, EVAL",
     {"F\n{\n\t_t = REPLACE(_t, '\\!', 'x')\n\tif RE_SEARCH(_s, '\\\\w+') "
      "{\n\t\t\"\\0found\"\n\t}\n"
      "\tFOPEN('C:\\temp\\new.txt', 'r')\n\tcase _k {\n\t\twhen \"\\x\" { \"\\0x\" }\n\t}\n\tif _s "
      "== "
      "\"\\y\" || _s _in_ \"\\z\" { \"\\0y\" }\n\tEVAL('\"%(a)\"')\n\tTalk(\"\\0arg\")\n}\n"},
     {"\\0found", "\\0x", "\\0y", "\\0arg"}},
    {"a blank line between continued lines: the literal goes on, and a // in its rest is text",
     {"F\n{\n\t\"\\0a /\n\n\t\\q[b,http://x.y/z]\\e\"\n\t\"\\0c /\n\t \n\n\td\"\n}\n"
      "G\n{\n\t\"\\0g\"\n}\n"},
     {"\\0a \\q[b,http://x.y/z]\\e", "\\0c d", "\\0g"}},
    {"a literal left open: the reader goes on at the next line that starts a statement",
     {"F\n{\n"
      "\t\"\\0open\n\t\\q[b,http://x] rest\"\n"  // its rest: an unclosed "[", a "//"
      "\t\"\\0next\"\n"                          // a literal
      "\t'\\1open\n\tmore [text\n"
      "\t_v = \"\\0assigned\"\n"  // an assignment
      "\t\"\\0cut\n\t( rest\n"
      "\tif _x { \"\\0in if\" }\n"  // a control word
      "}\n"
      "G : nonoverlap\n{\n\t\"\\0g\n\t[rest\n}\n"  // a closing brace
      "H\n\n{\n\t\"\\0h\n\t(rest\n"                // the next function's header
      "I\n\n{\n\t<<\"\n\t\\0here [\n}\n"           // a here-document never closed
      "J\n{ \"\\0j\" }\n"},
     {"\\0open", "\\0next", "\\1open", "\\0assigned", "\\0cut", "\\0in if", "\\0g", "\\0h",
      "\t\\0here [", "\\0j"}},
    {"a literal left open before a \"--\" that ends the text: the groups still join",
     {"F\n{\n\t\"\\0a\n\tb [\n\t--\n\t\"\\e\"\n}\nG\n{\n\t\"\\0b\n\t--"},
     {"\\0a\\e", "\\0b"}},
    {"an output array: each literal of an indexed list is a script; one literal indexed is data",
     {"F\n{\n\t(\"\\0a\", '\\0b' + _x)[_i]\n\t\"\\0\" + (\"x\",\"y\")[RAND(2)] + \"\\e\"\n"
      "\t(\"\\0one,\\0two\")[1]\n}\n"},
     {"\\0a", "\\0b{?}", "\\0{?}\\e", "x", "y"}},
    {"a void function shows nothing, yet its text variables are scripts",
     {"F : void\n{\n\t\"\\0no\"\n\t_v = \"\\0yes\"\n}\n"},
     {"\\0yes"}},
};

TEST(YayaReader, FindsTheScriptsAsYayaMakesThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScriptsOf(c.files), c.scripts);
  }
}

struct LineColumn {
  std::size_t line, column;
  bool operator==(const LineColumn&) const = default;
};
std::ostream& operator<<(std::ostream& o, const LineColumn& p) {
  return o << p.line << ":" << p.column;
}

// Where the first byte of needle in the script stands in the dictionary.
LineColumn PlaceOf(const Dictionary& d, const Script& s, std::string_view needle) {
  const std::size_t at = s.text.find(needle);
  if (at == std::string::npos) return {0, 0};
  const ssp::TextPosition p = ssp::PositionOf(
      d.bytes, s.origin[at],
      d.encoding == TextEncoding::kUtf8 ? ssp::Characters::kUtf8 : ssp::Characters::kCp932);
  return {p.line, p.column};
}

TEST(YayaReader, MapsEveryByteBackToTheDictionary) {
  const Dictionary d{"talk.dic",
                     "\xEF\xBB\xBF#define SIG \\0\\s[0]\r\n"      // line 1, after a byte order mark
                     "F\r\n{\r\n"                                 // 2, 3
                     "\t\"SIGあ\\w%(_n[1])\"\"\\x /\r\n"          // 4: macro, embedded, doubled
                     "\t   \\i[2]\" + '\\![open,' + u + ']'\r\n"  // 5: continued, then joined
                     "\t<<'\r\n  \\n[half]\r\n'>>\r\n"            // 6-8: a here-document
                     "}\r\n",
                     TextEncoding::kUtf8};
  const std::vector<Script> scripts = ReadScripts({&d, 1});
  ASSERT_EQ(scripts.size(), 2u);
  const Script& s = scripts[0];
  const std::string_view ph = ssp::dialects::kUtf8Placeholder;
  struct Place {
    std::string needle;
    LineColumn at;
  };
  const Place places[] = {
      {"\\0\\s[0]", {4, 3}},      // a macro's text stands where its name is
      {"\\s[0]", {4, 3}},         //
      {"あ", {4, 6}},             // columns count characters
      {"\\w", {4, 7}},            //
      {std::string(ph), {4, 9}},  // the placeholder stands at its "%"
      {"\"\\x", {4, 17}},         // the first of the doubled quotes
      {"\\x", {4, 19}},           //
      {"\\i[2]", {5, 5}},         // after the continuation and the indent it drops
      {"\\![open,", {5, 15}},     //
      {"]", {5, 32}},             // the last piece; the first "]" of \s[0] comes before it
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.needle);
    if (p.needle == "]") {
      const std::size_t last = s.text.rfind(']');
      const ssp::TextPosition at = ssp::PositionOf(d.bytes, s.origin[last], ssp::Characters::kUtf8);
      EXPECT_EQ((LineColumn{at.line, at.column}), p.at);
    } else {
      EXPECT_EQ(PlaceOf(d, s, p.needle), p.at);
    }
  }
  EXPECT_EQ(PlaceOf(d, scripts[1], "\\n[half]"), (LineColumn{7, 3}));
}

// The same in code page 932, where the second byte of a character may be a backslash (ソ is
// 83 5C, 表 95 5C) or an ASCII letter (ウ is 83 45): a macro's name matches characters, never
// the second byte of one, and every byte still stands at its character's column.
TEST(YayaReader, MapsEveryByteBackToACodePage932Dictionary) {
  const Dictionary d{"talk.dic",
                     "#define EMO \\s[5]\r\n"                 // line 1
                     "F\r\n{\r\n"                             // 2, 3
                     "\t\"EMO\x83\x5c%(_n)\"\"\\x /\r\n"      // 4: macro, embedded, doubled
                     "\t  \x83\x45MO\x95\x5c\\y\"\r\n"        // 5: continued; ウMO is no macro
                     "\t<<'\r\n\x83\x5c\\n[half]\r\n'>>\r\n"  // 6-8: a here-document
                     "}\r\n",
                     TextEncoding::kCp932};
  const std::vector<Script> scripts = ReadScripts({&d, 1});
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(Shown(scripts[0], TextEncoding::kCp932),
            "\\s[5]\x83\x5c{?}\"\\x \x83\x45MO\x95\x5c\\y");
  EXPECT_EQ(Shown(scripts[1], TextEncoding::kCp932), "\x83\x5c\\n[half]");
  struct Place {
    std::string needle;
    LineColumn at;
  };
  const Place places[] = {
      {"\\s[5]", {4, 3}},                                       // the macro's name
      {"\x83\x5c", {4, 6}},                                     // ソ
      {std::string(ssp::dialects::kCp932Placeholder), {4, 7}},  // its "%"
      {"\"", {4, 12}},                                          // the first of the doubled quotes
      {"\\x", {4, 14}},                                         //
      {"\x83\x45", {5, 4}},                                     // after the continuation
      {"\x95\x5c", {5, 7}},                                     // 表
      {"\\y", {5, 8}},                                          //
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.needle);
    EXPECT_EQ(PlaceOf(d, scripts[0], p.needle), p.at);
  }
  EXPECT_EQ(PlaceOf(d, scripts[1], "\x83\x5c"), (LineColumn{7, 1}));
  EXPECT_EQ(PlaceOf(d, scripts[1], "\\n[half]"), (LineColumn{7, 2}));
}

// The placeholder is plain text to every check of the encoding: it has a code page 932 form,
// and that form is a character of code page 932 that swallows no backslash or bracket.
TEST(YayaReader, PlaceholderPassesTheEncodingChecks) {
  std::vector<ssp::EncodingProblem> problems;
  EXPECT_EQ(ssp::Utf8ToCp932(std::string(ssp::dialects::kUtf8Placeholder) + "]", problems),
            std::string(ssp::dialects::kCp932Placeholder) + "]");
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(ssp::Cp932Problems(std::string(ssp::dialects::kCp932Placeholder) + "\\]", 0).empty());
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

const fs::path kMaster = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master";

TEST(YayaGhost, LoadsWhatTheConfigurationNamesInItsOrder) {
  const auto ghost = ssp::dialects::yaya::DiscoverGhost(SSP_YAYA_FIXTURES);
  ASSERT_TRUE(ghost);
  std::vector<std::string> loaded;
  for (const auto& f : ghost->loaded)
    loaded.push_back(fs::relative(f.path, kMaster).generic_string() +
                     (f.encoding == TextEncoding::kUtf8 ? " utf-8" : " cp932"));
  EXPECT_EQ(loaded, (std::vector<std::string>{"dic/system.dic utf-8", "talk/dialogue.txt utf-8",
                                              "talk/kana.txt cp932", "dic/menu.dic utf-8",
                                              "words/b.dic utf-8", "words/a.dic utf-8",
                                              "talk/planted.dic utf-8"}));
  std::vector<std::string> not_loaded;
  for (const auto& f : ghost->not_loaded)
    not_loaded.push_back(fs::relative(f, kMaster).generic_string());
  EXPECT_EQ(not_loaded, (std::vector<std::string>{"dic/backup.dic", "words/c.dic"}));
  EXPECT_TRUE(ghost->problems.empty()) << ghost->problems.front();
  EXPECT_EQ(ssp::dialects::DialectOfFolder(kMaster), ssp::dialects::DialectNamed("yaya"));
  EXPECT_EQ(ssp::dialects::DialectOfFolder(kMaster / "dic"), nullptr);
}

TEST(YayaGhost, ReadsTheLoadedDictionariesTogether) {
  const auto ghost = ssp::dialects::yaya::DiscoverGhost(kMaster);
  ASSERT_TRUE(ghost);
  std::vector<Dictionary> dictionaries;
  for (const auto& f : ghost->loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  std::vector<std::string> shown;
  for (const Script& s : ReadScripts(dictionaries))
    if (!dictionaries[s.dictionary].path.ends_with("planted.dic"))  // the checker's fixture
      shown.push_back(Shown(s, dictionaries[s.dictionary].encoding));
  // The global macro of the first dictionary reaches the later ones; %username is the ghost's
  // function, %month a meta word; a code page 932 name whose second byte is "}" ends no block.
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "friend", "\\0\\s[0]Hello, {?}. Today is %month.", "\\0\x83\x7d{?}}", "\\0{?}\\e",
                "\\0\\s[0]\\q[Talk,OnTalk]\\e", "\\0\\s[0]Talk.\\e", "\\0b", "\\0a"}));
}

}  // namespace

// %(...) that YAYA leaves as written: in '...', or joined from pieces at run time; never the
// %(...) of a "..." literal, and a "%(" without its ")" reaches to the line's end.
TEST(YayaReader, ExpressionsLeftAsWrittenAreRemarked) {
  struct Remarked {
    const char* dictionary;
    std::vector<std::string> remarked;
  };
  const Remarked cases[] = {
      {"F\n{\n\t\"\\0%(name)\\e\"\n}\n", {}},
      {"F\n{\n\t'\\0%(name)\\e'\n}\n", {"%(name)"}},
      {"F\n{\n\t'%(a)%(b)' + \"%(c)\"\n}\n", {"%(a)", "%(b)"}},
      {"F\n{\n\t'%' + '(x)'\n}\n", {"%(x)"}},
      {"F\n{\n\t'\\0%(name\\e'\n}\n", {"%(name\\e"}},
      {"F\n{\n\t_r = EVAL('%(x)')\n}\n", {}},
  };
  for (const Remarked& c : cases) {
    const Dictionary dictionaries[] = {{"case.dic", c.dictionary, TextEncoding::kUtf8}};
    std::vector<std::string> remarked;
    for (const Script& s : ReadScripts(dictionaries))
      for (const ssp::dialects::ScriptRemark& r : ssp::dialects::yaya::VerbatimExpressions(s))
        remarked.push_back(s.text.substr(r.offset, r.length));
    EXPECT_EQ(remarked, c.remarked) << c.dictionary;
  }
}

namespace {

enum class Verdict { kScript, kData, kDoubt };

std::ostream& operator<<(std::ostream& o, Verdict v) {
  return o << (v == Verdict::kScript ? "script" : v == Verdict::kData ? "data" : "doubt");
}

// What the reader makes of the literal that holds marker: a script, data (no script holds it),
// or a script in doubt.
Verdict VerdictOf(const char* dictionary, std::string_view marker) {
  const Dictionary d{"case.dic", dictionary, TextEncoding::kUtf8};
  for (const Script& s : ReadScripts({&d, 1}))
    if (s.text.find(marker) != std::string::npos)
      return s.doubt.empty() ? Verdict::kScript : Verdict::kDoubt;
  return Verdict::kData;
}

// Each construct where a literal may be data: the flow of its value decides, and where the
// dictionary does not show the flow, its shape.
TEST(YayaReader, TellsDataFromScripts) {
  struct DataCase {
    const char* dictionary;
    const char* marker;
    Verdict expected;
  };
  const DataCase kDataCases[] = {
      // a variable that only a file function takes
      {"OnX\n{\n\t_f = 'save\\yuki'\n\tFOPEN(_f, 'r')\n}\n", "yuki", Verdict::kData},
      // ... and one that is also shown
      {"OnX\n{\n\t_f = 'save\\yuki'\n\tFOPEN(_f, 'r')\n\t_f\n}\n", "yuki", Verdict::kScript},
      // through another variable into a regular expression function
      {"OnX\n{\n\t_a = '\\yen'\n\t_b = _a + 'x'\n\tRE_SEARCH(_s, _b)\n}\n", "yen", Verdict::kData},
      // a comparison, an index, _in_
      {"OnX\n{\n\t_k = '\\key'\n\tif _s == _k { \"\\0a\" }\n}\n", "key", Verdict::kData},
      {"OnX\n{\n\t_i = '\\idx'\n\t_arr[_i]\n}\n", "idx", Verdict::kData},
      {"OnX\n{\n\t_w = '\\word'\n\tif _w _in_ _s { \"\\0a\" }\n}\n", "word", Verdict::kData},
      // a helper of the ghost whose argument goes to FUNCTIONEX only
      {"Saori\n{\n\tFUNCTIONEX(_argv[0], _argv[1])\n}\nOnX\n{\n\tSaori('\\plug\\in', 'go')\n}\n",
       "plug", Verdict::kData},
      // a helper that shows its argument
      {"Say\n{\n\t'\\0' + _argv[0] + '\\e'\n}\nOnX\n{\n\t_r = Say('\\yo')\n\t_r\n}\n", "yo",
       Verdict::kDoubt},
      {"Say\n{\n\t'\\0' + _argv[0] + '\\e'\n}\nOnX\n{\n\tSay('\\yo')\n}\n", "yo", Verdict::kDoubt},
      // a helper that passes its argument on to a data helper
      {"Log\n{\n\tFWRITE('log.txt', _argv[0])\n}\nNote\n{\n\tLog(_argv[0])\n}\nOnX\n{\n\tNote('\\"
       "done')\n}\n",
       "done", Verdict::kData},
      // a variable embedded in a shown literal is shown
      {"OnX\n{\n\t_n = '\\nm'\n\tFOPEN(_n, 'r')\n\t\"\\0%(_n)\"\n}\n", "nm", Verdict::kScript},
      // a macro used as a file function's argument
      {"#define LOGDIR '..\\logs\\'\nOnX\n{\n\tFOPEN(LOGDIR + 'a.txt', 'w')\n}\n", "logs",
       Verdict::kData},
      // shape, where nothing shows the use: paths, URLs, percent-encoded text, regular
      // expressions, bare tag names
      {"OnX\n{\n\tdir = 'C:\\new\\data'\n}\n", "data", Verdict::kData},
      {"OnX\n{\n\thome = 'https://example.org/%E3%83%88'\n}\n", "example", Verdict::kData},
      {"OnX\n{\n\tq = 'q=%E3%83%88'\n}\n", "q=", Verdict::kData},
      {"OnX\n{\n\tre = '^\\d{2}:\\d{2}$'\n}\n", "{2}", Verdict::kData},
      {"OnX\n{\n\ttag = '\\!'\n}\n", "!", Verdict::kData},
      // a documented tag makes it a script; without one and without a data shape it is doubt
      {"OnX\n{\n\tline = '\\0\\s[0]Hello\\y'\n}\n", "Hello", Verdict::kScript},
      {"OnX\n{\n\tline = 'Hello\\y'\n}\n", "Hello", Verdict::kDoubt},
      // an argument of a function no dictionary defines
      {"OnX\n{\n\t_r = TOSTR('\\yes')\n\t_r\n}\n", "yes", Verdict::kDoubt},
      {"OnX\n{\n\t_r = TOSTR('C:\\temp\\a.txt')\n\t_r\n}\n", "temp", Verdict::kData},
      // an event's candidates are scripts; another function's are judged by shape
      {"OnX\n{\n\t'C:\\temp\\a.txt'\n}\n", "temp", Verdict::kScript},
      {"homeurl\n{\n\t'https://example.org/'\n}\n", "example", Verdict::kData},
      {"Talk\n{\n\t\"\\0\\s[0]Hi\\y\"\n}\n", "Hi", Verdict::kScript},
  };
  for (const DataCase& c : kDataCases) {
    SCOPED_TRACE(c.dictionary);
    EXPECT_EQ(VerdictOf(c.dictionary, c.marker), c.expected);
  }
}

// Under ": all" the branches of an if are alternatives, each joined to the statements around it.
TEST(YayaReader, AllJoinsEachBranchWithTheRest) {
  EXPECT_EQ(ScriptsOf({"OnMenu : all\n{\n\t\"\\0\"\n\tif a {\n\t\t\"\\_?x\"\n\t}\n\telse "
                       "{\n\t\t\"\\_?y\"\n\t}\n\t\"\\_?\\e\"\n}\n"}),
            (std::vector<std::string>{"\\0\\_?x\\_?\\e", "\\0\\_?y\\_?\\e"}));
}

}  // namespace
