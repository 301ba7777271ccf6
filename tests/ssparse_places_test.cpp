// ssparse's placing of elements in the file, against the positions the engine itself records,
// over generated scripts in both encodings and under every combination of the switches; and
// the conversions that scripts are read through.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "SsParser.h"
#include "builtin_elements.h"
#include "builtin_patterns.h"
#include "checker.h"
#include "code_page_guard.h"
#include "code_pages.h"
#include "finding_places.h"
#include "json_escape.h"
#include "script_source.h"

namespace {

using ssp::Characters;
using ssp::ElementPlace;
using ssp::ElementPlacer;
using ssp::Encoding;
using ssp::ScanSwitches;
using ssp::SourceText;

// Pieces of UTF-8 scripts: escapes, tags and meta words of the built-in set, line ends of every
// kind, double-byte characters whose second byte is a backslash (表, ソ) or a bracket, one
// that comes back as another code point (〜), and half-width katakana (one byte in code page 932,
// three in UTF-8).
const char* const kUtf8Pieces[] = {
    "\\",        "\\", "%",      "%",    "[",      "]",  "0",    "a",    "h",
    "s",         "n",  "_",      "w",    "!",      " ",  "\r",   "\n",   "\r\n",
    "表",        "ソ", "価",     "〜",   "ｱ",      "ﾞ",  "]表",  "\\\\", "\\%",
    "%username", "%(", "\\s[0]", "\\q[", "\\_w[1", "ー", "\\![", "\\_!", "\\x"};

const char kCp932Alphabet[] = "\\\\\\%%[]]01ahsnw_! \x82\x83\x95\xa0\xb1\x5c\x5d\xe0\xfc\r\n";

struct Script {
  std::string file;
  std::vector<std::size_t> file_offset_of;  // for every code page 932 byte, and for its end
  std::string cp932;
};

Script RandomUtf8Script(std::mt19937& rng, bool with_bom) {
  std::uniform_int_distribution<std::size_t> count(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kUtf8Pieces) - 1);
  Script s;
  if (with_bom) s.file = ssp::kUtf8Bom;
  for (std::size_t n = count(rng); n > 0; --n) {
    const std::string_view piece = kUtf8Pieces[pick(rng)];
    // One character at a time, so that every code page 932 byte knows its character's place.
    for (std::size_t i = 0; i < piece.size();) {
      const std::size_t length = ssp::CharacterLength(piece, i, Characters::kUtf8);
      std::vector<ssp::EncodingProblem> bad;
      const std::string cp932 = ssp::Utf8ToCp932(piece.substr(i, length), bad);
      EXPECT_TRUE(bad.empty());
      s.file_offset_of.insert(s.file_offset_of.end(), cp932.size(), s.file.size());
      s.cp932 += cp932;
      s.file += piece.substr(i, length);
      i += length;
    }
  }
  s.file_offset_of.push_back(s.file.size());
  return s;
}

Script RandomCp932Script(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCp932Alphabet - 2);
  Script s;
  for (std::size_t n = length(rng); n > 0; --n) s.cp932 += kCp932Alphabet[pick(rng)];
  s.file = s.cp932;
  for (std::size_t i = 0; i <= s.file.size(); ++i) s.file_offset_of.push_back(i);
  return s;
}

// Every element placed where the engine says it begins, covering the file up to the next one.
void ExpectPlacesAsTheEngineRecords(const Script& script, Encoding encoding,
                                    ScanSwitches switches) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(switches.double_byte ? 932 : 1252));
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  parser.SetLeaveEscape(switches.leave_escape);
  parser.SetEscapeInvalidMeta(switches.escape_invalid_meta);
  parser.SetInputString(script.cp932);

  SourceText source;
  source.file = script.file;
  source.encoding = encoding;
  source.text_begin = std::string_view(script.file).starts_with(ssp::kUtf8Bom) ? 3 : 0;
  if (encoding == Encoding::kUtf8) source.converted = script.cp932;
  const Characters columns = source.FileCharacters();

  ElementPlacer placer(source, switches);
  ElementPlacer offsets_only(source, switches, ElementPlacer::Lines::kNotCounted);
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    const std::size_t end = i + 1 < parser.Count()
                                ? static_cast<std::size_t>(parser.MarkUp(i + 1).Pos)
                                : script.cp932.size();
    const std::size_t offset = script.file_offset_of[static_cast<std::size_t>(m.Pos)];
    const ElementPlace place = placer.Next(m.Str, m.MarkType == mtString);
    SCOPED_TRACE(testing::Message() << "element " << i << " of " << Printable(script.file));
    ASSERT_EQ(place.offset, offset);
    ASSERT_EQ(place.length, script.file_offset_of[end] - offset);
    const ElementPlace bare = offsets_only.Next(m.Str, m.MarkType == mtString);
    ASSERT_EQ(bare.offset, place.offset);
    ASSERT_EQ(bare.length, place.length);
    const ssp::TextPosition at = ssp::PositionOf(source.file, offset, columns);
    // A byte order mark is no character: the first one after it is in column 1.
    const std::size_t bom_columns = source.text_begin != 0 && at.line == 1 ? 1 : 0;
    ASSERT_EQ(place.at.line, at.line);
    ASSERT_EQ(place.at.column, at.column - bom_columns);
    if (encoding == Encoding::kUtf8) {
      // In its own words a UTF-8 file gives back what the element holds.
      ASSERT_EQ(placer.FileText().has_value() || !switches.double_byte, true);
      if (placer.FileText()) {
        std::vector<ssp::EncodingProblem> bad;
        ASSERT_EQ(ssp::Utf8ToCp932(*placer.FileText(), bad), m.Str);
        if (switches.leave_escape && !switches.escape_invalid_meta) {
          ASSERT_EQ(*placer.FileText(), script.file.substr(offset, place.length));
        }
      }
    }
  }
}

// The lean form of a script's elements reads back every element as the engine returned it.
// Under the default switches every element is the script's next bytes, so none keeps bytes of
// its own; a switch that rewrites text runs makes copies from the first rewritten run on. The
// checker finds the same in both forms and places every element alike.
void ExpectLeanElementsAsTheEngineReturns(const Script& script, Encoding encoding,
                                          ScanSwitches switches) {
  const std::vector<ssp::Element> elements = ssp::test_support::EngineElements<ssp::Element>(
      script.cp932, ssp::language::LeadBytesOfCodePage(932),
      {.leave_escape = switches.leave_escape, .escape_invalid_meta = switches.escape_invalid_meta});
  const ssp::ScriptElements lean = ssp::ScriptElements::From(script.cp932, elements);
  SCOPED_TRACE(testing::Message() << Printable(script.file));
  ASSERT_EQ(lean.size(), elements.size());
  const bool rewrites = !switches.leave_escape || switches.escape_invalid_meta;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    ASSERT_EQ(lean.Bytes(i), elements[i].bytes) << i;
    ASSERT_EQ(lean.Kind(i), elements[i].kind) << i;
    if (!rewrites) {
      ASSERT_TRUE(lean.InScript(i)) << i;
    }
  }
  SourceText source;
  source.file = script.file;
  source.encoding = encoding;
  source.text_begin = std::string_view(script.file).starts_with(ssp::kUtf8Bom) ? 3 : 0;
  if (encoding == Encoding::kUtf8) source.converted = script.cp932;
  std::vector<ssp::ElementSpan> spans, lean_spans;
  const std::vector<ssp::Finding> found = ssp::CheckScript(source, elements, switches, &spans);
  const std::vector<ssp::Finding> lean_found =
      ssp::CheckScript(source, lean, switches, &lean_spans);
  ASSERT_EQ(lean_found.size(), found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(lean_found[i].rule, found[i].rule);
    EXPECT_EQ(lean_found[i].message, found[i].message);
    EXPECT_EQ(lean_found[i].offset, found[i].offset);
    EXPECT_EQ(lean_found[i].length, found[i].length);
  }
  ASSERT_EQ(lean_spans.size(), spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(lean_spans[i].offset, spans[i].offset);
    EXPECT_EQ(lean_spans[i].length, spans[i].length);
    EXPECT_EQ(lean_spans[i].kind, spans[i].kind);
  }
}

TEST(ScriptElementsTest, EveryElementReadsBackAsTheEngineReturnedItUnderEverySwitch) {
  std::mt19937 rng(20270101);
  for (int round = 0; round < 800; ++round) {
    const ScanSwitches switches{.leave_escape = (round & 1) != 0,
                                .escape_invalid_meta = (round & 2) != 0,
                                .double_byte = true};
    ExpectLeanElementsAsTheEngineReturns(RandomUtf8Script(rng, (round & 4) != 0), Encoding::kUtf8,
                                         switches);
    if (HasFatalFailure()) return;
    ExpectLeanElementsAsTheEngineReturns(RandomCp932Script(rng), Encoding::kCp932, switches);
    if (HasFatalFailure()) return;
  }
}

// An element that is not the script's next bytes (a run whose percent sign the plug-in widened)
// keeps its own bytes, and so does every element after it.
TEST(ScriptElementsTest, AnElementThatIsNotTheScriptsNextBytesKeepsItsOwn) {
  ssp::ScriptElements lean("\\hx%y\\h");
  lean.Add("\\h", ssp::ElementKind::kTag);
  lean.Add("x\\%y", ssp::ElementKind::kString);
  lean.Add("\\h", ssp::ElementKind::kTag);
  ASSERT_EQ(lean.size(), 3u);
  EXPECT_TRUE(lean.InScript(0));
  EXPECT_FALSE(lean.InScript(1));
  EXPECT_FALSE(lean.InScript(2));
  const std::vector<ssp::Element> copies = lean.ToElements();
  ASSERT_EQ(copies.size(), 3u);
  const char* const expected[] = {"\\h", "x\\%y", "\\h"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lean.Bytes(i), expected[i]);
    EXPECT_EQ(copies[i].bytes, expected[i]);
    EXPECT_EQ(copies[i].kind, lean.Kind(i));
  }
}

TEST(ElementPlacesTest, EveryElementStandsWhereTheEngineFoundItUnderEverySwitch) {
  for (const bool double_byte : {true, false}) {
    std::mt19937 rng(20261223 + double_byte);
    for (int round = 0; round < 1500; ++round) {
      const ScanSwitches switches{.leave_escape = (round & 1) != 0,
                                  .escape_invalid_meta = (round & 2) != 0,
                                  .double_byte = double_byte};
      ExpectPlacesAsTheEngineRecords(RandomUtf8Script(rng, (round & 4) != 0), Encoding::kUtf8,
                                     switches);
      if (HasFatalFailure()) return;
      ExpectPlacesAsTheEngineRecords(RandomCp932Script(rng), Encoding::kCp932, switches);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ElementPlacesTest, AnElementTheFileDoesNotHoldIsRefused) {
  SourceText source;
  source.file = "ab\\h";
  ElementPlacer placer(source, {});
  EXPECT_THROW(placer.Next("ax", true), std::logic_error);
  ElementPlacer tags(source, {});
  EXPECT_EQ(tags.Next("ab", true).length, 2u);
  EXPECT_THROW(tags.Next("\\x", false), std::logic_error);
}

TEST(LineCounterTest, LinesEndAtCrLfLfAndALoneCrAndColumnsCountCharacters) {
  const std::string text =
      "a\r\nb\nc\rd\xe4\xbe\xa1"
      "e";
  ssp::LineCounter lines(text, Characters::kUtf8);
  const struct {
    std::size_t offset, line, column;
  } kCases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1},  {5, 3, 1},
                {7, 4, 1}, {8, 4, 2}, {9, 4, 2}, {11, 4, 3}, {99, 4, 4}};
  for (const auto& c : kCases) {
    const ssp::TextPosition at = lines.At(c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
}

TEST(EncodingTest, NamesAreTakenWhateverTheirCase) {
  using ssp::EncodingChoice;
  const struct {
    const char* name;
    std::optional<EncodingChoice> choice;
  } kCases[] = {{"auto", EncodingChoice::kAuto},
                {"UTF-8", EncodingChoice::kUtf8},
                {"utf8", EncodingChoice::kUtf8},
                {"SJIS", EncodingChoice::kCp932},
                {"Shift_JIS", EncodingChoice::kCp932},
                {"shift-jis", EncodingChoice::kCp932},
                {"MS932", EncodingChoice::kCp932},
                {"windows-31j", EncodingChoice::kCp932},
                {"cp932", EncodingChoice::kCp932},
                {"latin1", std::nullopt},
                {"utf-16", std::nullopt},
                {"", std::nullopt}};
  for (const auto& c : kCases) EXPECT_EQ(ssp::EncodingChoiceNamed(c.name), c.choice) << c.name;
}

TEST(EncodingTest, AutoReadsUtf8OnlyWhenTheBytesSaySo) {
  const struct {
    const char* bytes;
    Encoding encoding;
  } kCases[] = {
      {"\\h plain ASCII", Encoding::kCp932},
      {"\xe4\xbe\xa1\xe6\xa0\xbc", Encoding::kUtf8},  // 価格 in UTF-8
      {"\x89\xbf\x8a\x69", Encoding::kCp932},         // 価格 in code page 932
      {"\xef\xbb\xbf", Encoding::kUtf8},              // a byte order mark alone
      {"\xe4\xbe\xa1\x82\xa0", Encoding::kCp932},     // UTF-8, then a code page 932 あ
      {"\xc0\xaf", Encoding::kCp932},                 // an overlong "/" is no UTF-8
      {"\xed\xa0\x80", Encoding::kCp932},             // nor is a surrogate
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ssp::DetectEncoding(c.bytes), c.encoding) << Printable(c.bytes);
}

TEST(EncodingTest, ConversionRefusesEveryCharacterThatWouldChangeOrLoseMeaning) {
  // ¥ and ‾ would become a backslash and a tilde; 😀 has no form; 0xFF is no UTF-8.
  const std::string file =
      "\xef\xbb\xbf\xe4\xbe\xa1\xc2\xa5"
      "100\n\xe2\x80\xbe \xf0\x9f\x98\x80\xff";
  // The byte order mark decides for UTF-8, whatever follows.
  EXPECT_THROW(ssp::DecodeSource(file, ssp::EncodingChoice::kAuto, "s.txt"), ssp::EncodingError);
  try {
    ssp::DecodeSource(file, ssp::EncodingChoice::kUtf8, "s.txt");
    FAIL() << "no error";
  } catch (const ssp::EncodingError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("s.txt:1:2: U+00A5 YEN SIGN would become a backslash"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("s.txt:2:1: U+203E OVERLINE"), std::string::npos) << message;
    EXPECT_NE(message.find("s.txt:2:3: U+1F600 has no code page 932 form"), std::string::npos)
        << message;
    EXPECT_NE(message.find("s.txt:2:4: the byte 0xFF is not valid UTF-8"), std::string::npos)
        << message;
  }
  std::string many;
  for (int i = 0; i < 30; ++i) many += "\xc2\xa5";
  try {
    ssp::DecodeSource(many, ssp::EncodingChoice::kUtf8, "m.txt");
    FAIL() << "no error";
  } catch (const ssp::EncodingError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("m.txt:1:20: U+00A5"), std::string::npos) << message;
    EXPECT_EQ(message.find("m.txt:1:21: U+00A5"), std::string::npos) << message;
    EXPECT_NE(message.find("m.txt: 10 more characters that cannot be converted"), std::string::npos)
        << message;
  }
}

TEST(EncodingTest, ALongTextIsConvertedWithEveryRefusedCharacterAtItsPlace) {
  // Emoji, which have no form, and invalid bytes all through a long text, at every distance
  // from each other.
  std::string utf8, cp932;
  std::vector<std::size_t> refused;
  for (int i = 0; i < 400; ++i) {
    utf8 += "\xe3\x81\x82";  // あ
    cp932 += "\x82\xa0";
    if (i % 7 == 0 || i % 11 == 0) {
      refused.push_back(utf8.size());
      utf8 += i % 7 == 0 ? "\xf0\x9f\x98\x80" : "\xff";
      cp932 += ssp::kCp932Placeholder;
    }
  }
  std::vector<ssp::EncodingProblem> problems;
  EXPECT_EQ(ssp::Utf8ToCp932(utf8, problems), cp932);
  std::vector<std::size_t> found;
  for (const ssp::EncodingProblem& p : problems) found.push_back(p.offset);
  EXPECT_EQ(found, refused);
}

TEST(EncodingTest, Cp932DecodesByTableAsTheConverterDoes) {
  const struct {
    const char* cp932;
    const char* utf8;
  } kCases[] = {
      {"a\x82\xa0", "a\xe3\x81\x82"},  // あ
      {"\x81\x60", "\xef\xbd\x9e"},    // 〜 comes back as ～
      {"\xb1", "\xef\xbd\xb1"},        // half-width ｱ
      {"\x82", "\xef\xbf\xbd"},        // a lead byte at the end
      {"\x82\x0a", "\xef\xbf\xbd\n"},  // a lead byte before a line end
      {"\xff", "\xef\xbf\xbd"},        // a byte that begins nothing
  };
  ssp::Cp932Decoder decode(ssp::kUtf8, ssp::Cp932Decoder::Invalid::kReplacementChar, false);
  for (const auto& c : kCases) EXPECT_EQ(decode(c.cp932), c.utf8) << Printable(c.cp932);
  ssp::Cp932Decoder table(ssp::kUtf8, ssp::Cp932Decoder::Invalid::kHexEscape, true);
  EXPECT_EQ(table("a\r\n\x82\xa0\xff"), "a\\x0d\\x0a\xe3\x81\x82\\xff");
}

TEST(JsonTest, TextsComeBackWhateverBytesTheyHold) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 0x7f);
  const std::string pieces[] = {"\"",   "\\",   "\n", "\r", "\t",           std::string(1, '\0'),
                                "\x1f", "\x7f", "価", "〜", "\xef\xbf\xbd", "/",
                                "a"};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int i = round % 17; i > 0; --i)
      text += round % 3 == 0 ? std::string(1, static_cast<char>(byte(rng)))
                             : pieces[static_cast<std::size_t>(byte(rng)) % std::size(pieces)];
    std::string json;
    ssp::AppendJsonString(json, text);
    ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), text) << json;
  }
}

}  // namespace

namespace {

// The findings of script (code page 932) under the built-in set: "LINE:COLUMN rule" each.
std::vector<std::string> FindingsOf(const std::string& script) {
  const std::vector<ssp::Element> elements = ssp::test_support::BuiltinSetElements<ssp::Element>(
      script, ssp::language::LeadBytesOfCodePage(932));
  SourceText source;
  source.file = script;
  std::vector<std::string> found;
  for (const ssp::Finding& f : ssp::CheckScript(source, elements, {}))
    found.push_back(ssp::test_support::LineColumn(source, f) + " " +
                    std::string(ssp::RuleName(f.rule)));
  return found;
}

TEST(CheckScriptTest, FindsWhatAuthorsGetWrongAndNothingElse) {
  const struct {
    const char* script;
    std::vector<std::string> findings;
  } kCases[] = {
      {"\\h\\s[0]100%\\_!a\\_!\\__q[x]b\\__q\\_a[y]c\\_a", {}},
      {"\\y", {"1:1 unknown-tag"}},
      // A "[" after a tag that did not take it, unclosed on its line; an escaped "]" does not
      // close, nor does a "]" that is the second byte of a double-byte character.
      {"\\h[a\r\n]", {"1:3 unclosed-parameter"}},
      {"\\h[a\\]", {"1:3 unclosed-parameter", "1:5 unknown-tag"}},
      {"\\h[\x83\x5d", {"1:3 unclosed-parameter"}},
      // A backslash escapes a whole double-byte character, as in the engine's parameter content:
      // the "]" after it closes, and one that is the second byte of the next character does not.
      {"\\h[\\\x83\x81]", {"1:4 unknown-tag"}},
      {"\\h[\\\x83\x81\x83]", {"1:3 unclosed-parameter", "1:4 unknown-tag"}},
      {"\\h[a]", {}},
      // Many tags before one far "]" on the same line: each is closed, each line read once.
      {"\\h[\\h[\\h[a]", {}},
      {"%usernme %username 100%!", {"1:1 unknown-meta"}},
      {"\\%abc\\\\%x", {"1:8 unknown-meta"}},
      {"\\__q[a]\\_a[b]\\_!", {"1:1 open-section", "1:8 open-section", "1:14 open-section"}},
      {"\\_?", {"1:1 open-section"}},
      // The content of \_? and \_! is shown as written: nothing in it is a finding.
      {"\\_?\\y%x\\q[\\_?\\_!\\k\\_!\\y", {"1:22 unknown-tag"}},
      // A "[" that no "]" closes on its line: after an unknown tag, one finding for both.
      {"\x82\xa0\\y\n\\q[a,b", {"1:2 unknown-tag", "2:3 unclosed-parameter"}},
      // A parameter that a later "]" closes after it ran on into script: the finding stands
      // where the "]" was probably meant to go.
      {"\\q[yes,OnYes\\n\\q[no,OnNo]\\e", {"1:13 missing-bracket"}},
      {"\\s[0\x83\x5c\\w9\\s[5]a", {"1:6 missing-bracket"}},
      {"\\q[\\s[0]yes,OnYes]", {"1:4 missing-bracket", "1:8 tag-shape"}},
      // One that runs past its line end is not closed where a script can see it.
      {"\\q[yes,OnYes\r\n\\q[no,OnNo]", {"1:3 unclosed-parameter"}},
      // Parameters of a shape that their tag does not take, and a typo of a known word.
      {"\\w[500]\\s[]\\s\\_w[abc]",
       {"1:1 tag-shape", "1:11 tag-shape", "1:12 tag-shape", "1:18 tag-shape"}},
      {"\\![quicksection,true]\\![quicksession,true]\\f[bold,ture]",
       {"1:25 tag-shape", "1:51 tag-shape"}},
      // A full-width backslash or yen sign before what would be a tag; not before a price.
      {"\x81\x8fw5\x81\x5fn \x81\x8f"
       "100",
       {"1:1 fullwidth-backslash", "1:4 fullwidth-backslash"}},
      // Escapes and double-byte characters inside a parameter are content.
      {"\\q[a\\]\\\\\x83\x5c,OnYes]\\![raise,On\\,X]\\_a[http://a/b?c=1]x\\_a", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(FindingsOf(c.script), c.findings) << Printable(c.script);
}

// Messages are UTF-8 whatever the script's encoding: the catalog's own text is not read as
// code page 932 (its en dash would turn into two unrelated characters).
TEST(CheckScriptTest, MessagesSayWhatToWriteInUtf8) {
  const std::string script = "\x82\xa0\\s \\w[500] %Username";
  SourceText source;
  source.file = script;
  std::vector<std::string> messages;
  for (const ssp::Finding& f :
       ssp::CheckScript(source,
                        ssp::test_support::BuiltinSetElements<ssp::Element>(
                            script, ssp::language::LeadBytesOfCodePage(932)),
                        {}))
    messages.push_back(f.message);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "\\s needs a surface: \\s0\xE2\x80\x93\\s9 or \\s[ID]");
  EXPECT_NE(messages[1].find("_w[500]"), std::string::npos) << messages[1];
  EXPECT_NE(messages[2].find("did you mean %username?"), std::string::npos) << messages[2];
}

TEST(CheckPatternFileTest, FindsLinesThatCannotWorkAsWritten) {
  SourceText tags;
  tags.file = "\\h\r\n\\h%d\r\nh\r\n\\x%q\r\n\r\n\\s \r\n!h\r\n\\w%d\r\n\\w5";
  std::vector<std::string> found;
  for (const ssp::Finding& f : ssp::CheckPatternFile(tags, true))
    found.push_back(ssp::test_support::LineColumn(tags, f) + " " +
                    std::string(ssp::RuleName(f.rule)));
  const std::vector<std::string> expected = {"2:1 pattern-unreachable", "3:1 pattern-syntax",
                                             "4:3 pattern-code", "6:1 pattern-blank",
                                             "7:1 pattern-unreachable"};
  EXPECT_EQ(found, expected);
  SourceText metas;
  metas.file = "%username\nuser\nusername\n%%a";
  found.clear();
  for (const ssp::Finding& f : ssp::CheckPatternFile(metas, false))
    found.push_back(ssp::test_support::LineColumn(metas, f) + " " +
                    std::string(ssp::RuleName(f.rule)));
  const std::vector<std::string> expected_metas = {
      "1:1 pattern-meta-percent", "3:1 pattern-unreachable", "4:1 pattern-meta-percent"};
  EXPECT_EQ(found, expected_metas);
}

// A rule that is off is not looked for: its findings are missing and every other one stays.
TEST(CheckPatternFileTest, ARuleThatIsOffMakesNoFinding) {
  SourceText tags;
  tags.file = "\\h\r\n\\h%d\r\nh\r\n\\x%q\r\n\r\n\\s \r\n!h\r\n\\w%d\r\n\\w5";
  SourceText empty;
  const auto rules_of = [](const std::vector<ssp::Finding>& findings) {
    std::vector<ssp::RuleId> rules;
    for (const ssp::Finding& f : findings) rules.push_back(f.rule);
    return rules;
  };
  for (const ssp::Rule& rule : ssp::Rules()) {
    if (!std::string_view(rule.name).starts_with("pattern-")) continue;
    SCOPED_TRACE(rule.name);
    ssp::RuleSet others = ssp::RuleSet::All();
    others.Remove(rule.id);
    for (const SourceText* source : {&tags, &empty}) {
      std::vector<ssp::RuleId> expected = rules_of(ssp::CheckPatternFile(*source, true));
      std::erase(expected, rule.id);
      EXPECT_EQ(rules_of(ssp::CheckPatternFile(*source, true, others)), expected);
    }
  }
}

}  // namespace
