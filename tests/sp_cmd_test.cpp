// SP_CMD end to end: the plug-in module loaded through the system's dynamic loader, as a host
// loads it, and driven through our host runtime as a script drives it.
#include <gmock/gmock.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cp932_texts.h"
#include "druvo_host.h"
#include "engine_messages.h"
#include "sp_session.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef SSP_PLUGIN_PATH
#define SSP_PLUGIN_PATH "vozizirozeda"
#endif

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The module: SSP_PLUGIN in the environment, or the one built with this test.
const ssp::druvo::Plugin& ThePlugin() {
  static const ssp::druvo::Plugin* plugin = [] {
    const char* path = std::getenv("SSP_PLUGIN");
    return new ssp::druvo::Plugin(path != nullptr && *path != '\0' ? path : SSP_PLUGIN_PATH);
  }();
  return *plugin;
}

// A value owned by the test for its scope.
class Owned {
 public:
  explicit Owned(druvo_value v) : v_(v) {}
  ~Owned() {
    if (v_ != 0 && ssp::druvo::IsLive(v_)) ssp::druvo::Release(v_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  operator druvo_value() const { return v_; }

 private:
  druvo_value v_;
};

druvo_value StringArray(std::initializer_list<std::string> items) {
  const druvo_value array = ssp::druvo::NewArray();
  for (const auto& item : items) ruvo_ary_add(array, ssp::druvo::NewString(item));
  return array;
}

std::vector<std::string> Texts(druvo_value array) {
  std::vector<std::string> texts;
  for (druvo_value item : ssp::druvo::ArrayItems(array)) texts.push_back(ssp::druvo::BytesOf(item));
  return texts;
}

class SpCmdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ssp::druvo::ClearCommands();
    ThePlugin().Import();
  }

  // Runs a subcommand on group with argument c; the result is the caller's.
  static druvo_value SpOn(druvo_value group, const std::string& sub, druvo_value c) {
    const Owned b(ssp::druvo::NewString(sub));
    return ssp::druvo::Call("SP_CMD", {group, b, c});
  }
  druvo_value Sp(const std::string& sub, druvo_value c) { return SpOn(group_, sub, c); }
  druvo_value Sp(const std::string& sub) {
    const Owned nothing(ssp::druvo::NewNothing());
    return Sp(sub, nothing);
  }
  druvo_value Sp(const std::string& sub, const std::string& c) {
    const Owned text(ssp::druvo::NewString(c));
    return Sp(sub, text);
  }
  druvo_value Sp(const std::string& sub, std::int32_t c) {
    const Owned integer(ssp::druvo::NewInt(c));
    return Sp(sub, integer);
  }
  template <typename... Arg>
  std::string SpText(const std::string& sub, Arg... c) {
    const Owned result(Sp(sub, c...));
    EXPECT_EQ(ssp::druvo::KindOf(result), ssp::druvo::Kind::String) << sub;
    return ssp::druvo::BytesOf(result);
  }
  template <typename... Arg>
  std::int32_t SpInt(const std::string& sub, Arg... c) {
    const Owned result(Sp(sub, c...));
    return ssp::druvo::IntOf(result);
  }
  // The message that a script sees when the subcommand fails; empty when it does not fail.
  template <typename... Arg>
  std::string SpError(const std::string& sub, Arg... c) {
    try {
      const Owned result(Sp(sub, c...));
    } catch (const ssp::druvo::ScriptError& e) {
      return e.what();
    }
    return {};
  }

  // A script's group with the three members, its object made by "create".
  const ssp::druvo::SpGroup sp_ = ssp::druvo::NewSpGroup();
  Owned group_{sp_.group};
  druvo_value object_ = sp_.object, elements_ = sp_.elements, kinds_ = sp_.kinds;
};

TEST(PluginInfoTest, InformationEntryPointsAndTheDescriptionBuffer) {
  const ssp::druvo::Plugin& plugin = ThePlugin();
  EXPECT_EQ(plugin.Require(), 1);
  EXPECT_EQ(plugin.Version(), 1);
  EXPECT_EQ(plugin.Info(nullptr, 0), 20);
  EXPECT_EQ(plugin.Description(), cp932::kDescription);
  const struct {
    std::int32_t size;
    std::size_t written;  // text bytes, then a NUL unless nothing is written
  } cases[] = {{100, 20}, {20, 20}, {5, 5}, {1, 1}, {0, 0}, {-1, 0}, {-100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(plugin.Info(buffer, c.size), 20);
    EXPECT_EQ(std::memcmp(buffer, cp932::kDescription, c.written), 0);
    const std::size_t untouched_from = c.written == 0 ? 0 : c.written + 1;
    if (c.written > 0) {
      EXPECT_EQ(buffer[c.written], '\0');
    }
    for (std::size_t i = untouched_from; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
  }
}

#ifdef _WIN32
TEST(PluginInfoTest, EntryPointsByNameAndByOrdinal) {
  ThePlugin();  // loaded
  HMODULE module = GetModuleHandleA("vozizirozeda.dll");
  ASSERT_NE(module, nullptr);
  const char* const names[] = {"PluginRequire", "PluginVersion", "PluginInfo",
                               "ImportRuvoFunction"};
  for (int ordinal = 1; ordinal <= 4; ++ordinal) {
    const FARPROC by_name = GetProcAddress(module, names[ordinal - 1]);
    EXPECT_NE(by_name, nullptr) << names[ordinal - 1];
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), by_name) << ordinal;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(5)), nullptr);
  EXPECT_EQ(GetProcAddress(module, "_PluginInfo@8"), nullptr);  // no decorated twin
}
#endif

TEST(RegistrationTest, RegistersSpCmdAndRefusesATakenTag) {
  ssp::druvo::ClearCommands();
  ThePlugin().Import();
  ASSERT_EQ(ssp::druvo::Commands().size(), 1u);
  const ssp::druvo::Command command = ssp::druvo::Commands()[0];
  EXPECT_EQ(command.name, "SP_CMD");
  EXPECT_EQ(command.definition, cp932::kDefinition);
  EXPECT_EQ(command.tag, 0);

  ssp::druvo::ResetCounts();
  try {
    ThePlugin().Import();
    FAIL() << "no error";
  } catch (const ssp::druvo::ScriptError& e) {
    EXPECT_STREQ(e.what(), cp932::kDuplicateSpCmd);
  }
  EXPECT_EQ(ssp::druvo::Counts().check_tag, 1u);
  EXPECT_EQ(ssp::druvo::Counts().addFunction, 0u);
  EXPECT_EQ(ssp::druvo::Commands().size(), 1u);

  // A host whose tag 0 is free again gets SP_CMD registered again.
  ssp::druvo::ClearCommands();
  ThePlugin().Import();
  EXPECT_EQ(ssp::druvo::Counts().addFunction, 1u);
  EXPECT_EQ(ssp::druvo::Commands().size(), 1u);
}

TEST_F(SpCmdTest, CreateFoldsCapitalsAndMakesDistinctObjects) {
  const Owned empty_group(ssp::druvo::NewGroup());
  std::vector<std::int32_t> refs;
  for (const char* name : {"create", "CREATE", "Create", "cReAtE"}) {
    const Owned ref(SpOn(empty_group, name, 0));
    refs.push_back(ssp::druvo::IntOf(ref));
  }
  EXPECT_EQ(ssp::druvo::FindMember(empty_group, cp932::kObject), 0u);  // group left as it was
  for (std::size_t i = 0; i < refs.size(); ++i) {
    EXPECT_NE(refs[i], 0);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(refs[i], refs[j]);
  }
  // "create " is no subcommand, so it needs an object like any other name.
  try {
    const Owned r(SpOn(empty_group, "create ", 0));
    FAIL() << "no error";
  } catch (const ssp::druvo::ScriptError& e) {
    EXPECT_STREQ(e.what(), cp932::kObjectNotFound);
  }
}

TEST_F(SpCmdTest, FreshObjectDefaultsAndSwitches) {
  EXPECT_EQ(SpInt("eimget"), 0);
  EXPECT_EQ(SpInt("leget"), 1);
  EXPECT_EQ(SpText("tagget"), "");
  EXPECT_EQ(SpText("metaget"), "");
  EXPECT_EQ(SpText("isget"), "");
  const struct {
    std::int32_t set;
    std::int32_t get;
  } cases[] = {{5, 1}, {-1, 1}, {0, 0}, {1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Sp("EIMSET", c.set), 0u);
    EXPECT_EQ(SpInt("eimget"), c.get);
    EXPECT_EQ(SpInt("leget"), 1);  // independent of each other
  }
  EXPECT_EQ(Sp("leset", 0), 0u);
  EXPECT_EQ(SpInt("leget"), 0);
  EXPECT_EQ(Sp("leset", -7), 0u);
  EXPECT_EQ(SpInt("leget"), 1);
}

TEST_F(SpCmdTest, PatternListsGoThroughTheirTextForm) {
  const struct {
    std::string set;
    std::string get;
  } cases[] = {
      {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
      {"", ""},
      {"a\r\n", "a\r\n"},
      {"a\r\n\r\n", "a\r\n\r\n"},
      {"a\n\rb", "a\r\n\r\nb\r\n"},
      {std::string("x\r\ny\0z\r\nw", 9), "x\r\ny\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sp("tagset", c.set), 0u);
    EXPECT_EQ(SpText("tagget"), c.get);
    EXPECT_EQ(Sp("metaset", c.set), 0u);
    EXPECT_EQ(SpText("metaget"), c.get);
  }
}

TEST_F(SpCmdTest, IssetFillsBothArraysAndReplacesThemEachTime) {
  Sp("tagset", "\\h\r\n!u");
  Sp("metaset", "username");
  const std::string script = "a\\\\b\\hc%usernamed\\u\\q%z";
  EXPECT_EQ(Sp("isset", script), 0u);
  EXPECT_THAT(Texts(elements_),
              ElementsAre("a\\\\b", "\\h", "c", "%username", "d", "\\u", "\\q", "%z"));
  EXPECT_THAT(Texts(kinds_),
              ElementsAre(cp932::kString, cp932::kTag, cp932::kString, cp932::kMetaChar,
                          cp932::kString, cp932::kError, cp932::kError, cp932::kString));
  EXPECT_EQ(SpText("isget"), script);

  Sp("leset", 0);
  Sp("eimset", 1);
  Sp("isset", "x\\\\y%z");
  EXPECT_THAT(Texts(elements_), ElementsAre("x\\y\\%z"));
  EXPECT_THAT(Texts(kinds_), ElementsAre(cp932::kString));

  Sp("isset", "");
  EXPECT_EQ(ssp::druvo::ArrayLength(elements_), 0u);
  EXPECT_EQ(ssp::druvo::ArrayLength(kinds_), 0u);

  // Zero bytes inside the script: the scan stops at the first one, isget keeps them all.
  Sp("isset", std::string("ab\0cd", 5));
  EXPECT_THAT(Texts(elements_), ElementsAre("ab"));
  EXPECT_EQ(SpText("isget"), std::string("ab\0cd", 5));
}

// What a host program reads of a parse: the group's texts and kind labels side by side, each
// label read as its kind (any other text as plain text), ending where the shorter array ends
// (a script may have changed one of them); the counts by kind read the labels alone.
TEST(SpElementsTest, TextsAndLabelsAreReadAsPairsInOrder) {
  using ssp::language::ElementKind;
  struct Pair {
    std::string bytes;
    ElementKind kind;
    bool operator==(const Pair&) const = default;
  };
  const struct Case {
    const char* name;
    std::initializer_list<std::string> texts, labels;
    std::vector<Pair> pairs;
    std::array<std::size_t, 4> counts;  // tag, metachar, error, string
  } kCases[] = {
      {"none", {}, {}, {}, {0, 0, 0, 0}},
      {"each kind",
       {"\\h", "%username", "\\y", "text"},
       {cp932::kTag, cp932::kMetaChar, cp932::kError, cp932::kString},
       {{"\\h", ElementKind::kTag},
        {"%username", ElementKind::kMetaChar},
        {"\\y", ElementKind::kError},
        {"text", ElementKind::kString}},
       {1, 1, 1, 1}},
      {"a label of no kind",
       {"a", "b"},
       {"tag", cp932::kTag},
       {{"a", ElementKind::kString}, {"b", ElementKind::kTag}},
       {1, 0, 0, 1}},
      {"fewer labels than texts",
       {"a", "\\h", "c"},
       {cp932::kString, cp932::kTag},
       {{"a", ElementKind::kString}, {"\\h", ElementKind::kTag}},
       {1, 0, 0, 1}},
      {"fewer texts than labels",
       {"a"},
       {cp932::kError, cp932::kTag},
       {{"a", ElementKind::kError}},
       {0, 0, 1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Owned texts(StringArray(c.texts));
    const Owned labels(StringArray(c.labels));
    const ssp::druvo::SpElements elements(ssp::druvo::ArrayView(texts),
                                          ssp::druvo::ArrayView(labels));
    std::vector<Pair> pairs;
    for (const auto [bytes, kind] : elements) pairs.push_back({std::string(bytes), kind});
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(elements.size(), c.pairs.size());
    EXPECT_EQ(elements.KindCounts(), c.counts);
  }
}

// A host program that has read a parse's elements empties the two members, as SpSession's
// ReleaseElements does: the texts' memory goes back, and the next isset fills them as before.
TEST_F(SpCmdTest, ElementsEmptiedAfterIssetGiveTheirMemoryBack) {
  const std::size_t values_before = ssp::druvo::LiveValueCount();
  const std::size_t pools_before = ssp::druvo::TextPoolBytes();
  Sp("tagset", "\\n");
  std::string script;
  for (int i = 0; i < 2000; ++i) script += "a text of some length " + std::to_string(i) + "\\n";
  for (int round = 0; round < 2; ++round) {
    Sp("isset", script);
    EXPECT_EQ(ssp::druvo::ArrayLength(elements_), 4000u);
    EXPECT_EQ(ssp::druvo::BytesOf(ssp::druvo::ArrayItems(elements_)[2]), "a text of some length 1");
    EXPECT_GT(ssp::druvo::TextPoolBytes(), pools_before);
    for (const druvo_value member : {elements_, kinds_}) {
      ruvo_var_free(member);
      ruvo_ary_create(member);
    }
    EXPECT_EQ(ssp::druvo::ArrayLength(elements_), 0u);
    EXPECT_EQ(ssp::druvo::LiveValueCount(), values_before);
    EXPECT_EQ(ssp::druvo::TextPoolBytes(), pools_before);
  }
}

TEST_F(SpCmdTest, IssetWithAMissingMemberLeavesWhatWasDoneBefore) {
  Sp("isset", "old");
  {  // no 解析種別: 解析要素 is refilled all the same
    const Owned group(ssp::druvo::NewGroup());
    ruvo_int2var(ssp::druvo::IntOf(object_), ssp::druvo::AddMember(group, cp932::kObject));
    const druvo_value elements = ssp::druvo::AddMember(group, cp932::kElements);
    try {
      const Owned r(SpOn(group, "isset", ssp::druvo::NewString("new\\x")));
      FAIL() << "no error";
    } catch (const ssp::druvo::ScriptError& e) {
      EXPECT_STREQ(e.what(), cp932::kKindsNotFound);
    }
    EXPECT_THAT(Texts(elements), ElementsAre("new", "\\x"));
    EXPECT_EQ(SpText("isget"), "new\\x");  // the same object, through the first group
  }
  {  // no 解析要素: the parse stays, 解析種別 is not touched
    const Owned group(ssp::druvo::NewGroup());
    ruvo_int2var(ssp::druvo::IntOf(object_), ssp::druvo::AddMember(group, cp932::kObject));
    const druvo_value kinds = ssp::druvo::AddMember(group, cp932::kKinds);
    ruvo_str2var("untouched", kinds);
    EXPECT_EQ(SpError("isget"), "");
    try {
      const Owned r(SpOn(group, "isset", ssp::druvo::NewString("newer")));
      FAIL() << "no error";
    } catch (const ssp::druvo::ScriptError& e) {
      EXPECT_STREQ(e.what(), cp932::kElementsNotFound);
    }
    EXPECT_EQ(ssp::druvo::BytesOf(kinds), "untouched");
    EXPECT_EQ(SpText("isget"), "newer");
  }
  // This group's arrays still hold the parse made through it.
  EXPECT_THAT(Texts(elements_), ElementsAre("old"));
}

TEST_F(SpCmdTest, ParserErrorsPassThroughIssetUnchanged) {
  Sp("isset", "kept");
  Sp("tagset", "\r\n x");
  EXPECT_EQ(SpError("isset", "a\\\\b"), "");  // escape pairs never reach the faulty line
  Sp("isset", "kept");
  EXPECT_EQ(SpError("isset", "ab\\h"), ssp::language::FaultyTagLineMessage(2));
  EXPECT_EQ(SpText("isget"), "ab\\h");
  EXPECT_THAT(Texts(elements_), ElementsAre("kept"));  // members untouched by the failed parse
  EXPECT_THAT(Texts(kinds_), ElementsAre(cp932::kString));
}

TEST_F(SpCmdTest, AScriptThatNeedsMoreValuesThanTheHostHoldsRaisesTheHostsLimit) {
  // Each element of a parse takes two values, its text and its kind.
  struct RestoreLimit {
    ~RestoreLimit() { ssp::druvo::SetValueLimit(ssp::druvo::kMaxValues); }
  } restore;
  const std::size_t limit = ssp::druvo::LiveValueCount() + 100;
  ssp::druvo::SetValueLimit(limit);
  std::string script;
  for (int i = 0; i < 60; ++i) script += "a\\y";
  try {
    const Owned r(Sp("isset", script));
    ADD_FAILURE() << "no error";
  } catch (const ssp::druvo::LimitError& e) {
    EXPECT_EQ(e.what(), "druvo: too many values: the script needs more than " +
                            std::to_string(limit) + " values at once, the most the host holds");
  }
  ssp::druvo::SetValueLimit(ssp::druvo::kMaxValues);
  Sp("isset", script);  // room again: the call ran as a script would
  EXPECT_EQ(ssp::druvo::ArrayLength(elements_), 120u);
}

TEST_F(SpCmdTest, MatchGetparamAndEscparam) {
  const struct {
    std::vector<std::string> args;
    std::int32_t expected;
  } matches[] = {
      {{"\\q[abc][def]", "\\q%b%b"}, 12},
      {{"", "a"}, 0},
      {{"abc", ""}, 0},
      {{"abcdef", "abc"}, 3},
      {{"abc"}, 0},  // element 1 missing
  };
  for (const auto& m : matches) {
    const Owned args(ssp::druvo::NewArray());
    for (const auto& a : m.args) ruvo_ary_add(args, ssp::druvo::NewString(a));
    EXPECT_EQ(SpInt("match", static_cast<druvo_value>(args)), m.expected) << m.args[0];
  }
  const auto getparam = [this](const std::string& text, std::int32_t n) {
    const Owned args(ssp::druvo::NewArray());
    ruvo_ary_add(args, ssp::druvo::NewString(text));
    ruvo_ary_add(args, ssp::druvo::NewInt(n));
    return SpText("getparam", static_cast<druvo_value>(args));
  };
  EXPECT_EQ(getparam("\\q[abc][def]", 2), "def");
  EXPECT_EQ(getparam("[a\\]b]", 1), "a]b");
  EXPECT_EQ(getparam("[abc", 1), "");
  EXPECT_EQ(getparam("[a]", 0x7FFFFFFF), "");
  {
    const Owned only_text(StringArray({"[x]"}));  // a missing number reads as 0
    EXPECT_EQ(SpText("getparam", static_cast<druvo_value>(only_text)), "");
  }
  EXPECT_EQ(SpText("escparam", std::string("a\\]")), "a\\\\\\]");
  EXPECT_EQ(SpText("escparam", std::string("")), "");
}

// Whether the module should see code page 932: SSP_EXPECT_CODEPAGE (932 or none) when the
// test runner says so, else the system's ANSI code page on Windows or the locale elsewhere.
bool ModuleUsesCodePage932() {
  if (const char* expected = std::getenv("SSP_EXPECT_CODEPAGE"))
    return std::strcmp(expected, "932") == 0;
#ifdef _WIN32
  return GetACP() == 932;
#else
  const char* lc_all = std::getenv("LC_ALL");
  return lc_all != nullptr && std::strncmp(lc_all, "ja", 2) == 0;
#endif
}

TEST_F(SpCmdTest, LeadBytesFollowTheModulesLocale) {
  // The module filled its Lead-byte set when it was loaded; without lead bytes "ソ" is two
  // characters and its second byte escapes the bracket.
  const bool japanese = ModuleUsesCodePage932();
  const Owned args(StringArray({std::string(cp932::kSo) + "]", "%c"}));
  EXPECT_EQ(SpInt("match", static_cast<druvo_value>(args)), japanese ? 2 : 3);
}

TEST_F(SpCmdTest, UnknownReferencesAreRefusedAndTouchNothing) {
  Sp("isset", "before");
  for (std::int32_t reference : {0, -1, 999999, 0x7FFFFFFF}) {
    const Owned group(ssp::druvo::NewGroup());
    ruvo_int2var(reference, ssp::druvo::AddMember(group, cp932::kObject));
    const druvo_value elements = ssp::druvo::AddMember(group, cp932::kElements);
    ssp::druvo::AddMember(group, cp932::kKinds);
    ruvo_str2var("untouched", elements);
    for (const char* sub : {"isset", "tagset", "isget", "nosuch"}) {
      try {
        const Owned r(SpOn(group, sub, ssp::druvo::NewString("\\h")));
        ADD_FAILURE() << sub << " with reference " << reference;
      } catch (const ssp::druvo::ScriptError& e) {
        EXPECT_STREQ(e.what(), cp932::kObjectNotFound);
      }
    }
    EXPECT_EQ(ssp::druvo::BytesOf(elements), "untouched");
  }
  {  // a reference that is not a number
    const Owned group(ssp::druvo::NewGroup());
    ruvo_str2var("abc", ssp::druvo::AddMember(group, cp932::kObject));
    try {
      const Owned r(SpOn(group, "isget", 0));
      ADD_FAILURE();
    } catch (const ssp::druvo::ScriptError& e) {
      EXPECT_STREQ(e.what(), cp932::kObjectNotFound);
    }
  }
  EXPECT_EQ(SpText("isget"), "before");
  EXPECT_THAT(Texts(elements_), ElementsAre("before"));
}

TEST_F(SpCmdTest, OtherNamesReturnNoValueAndWrongKindsGiveHostErrors) {
  EXPECT_EQ(Sp("nosuch"), 0u);
  EXPECT_EQ(Sp(""), 0u);
  {
    const Owned array_name(ssp::druvo::NewArray());
    try {
      const Owned r(ssp::druvo::Call("SP_CMD", {group_, array_name, 0}));
      FAIL();
    } catch (const ssp::druvo::ScriptError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("not a text"));
    }
  }
  EXPECT_THAT(SpError("match", std::string("not an array")), testing::HasSubstr("not an array"));
  {
    const Owned too_few(ssp::druvo::NewString("create"));
    EXPECT_THAT(
        [&] {
          ssp::druvo::Call("SP_CMD", {group_, too_few});
        },
        testing::Throws<ssp::druvo::ScriptError>());
  }
}

TEST_F(SpCmdTest, ResultsBelongToTheCallerAndNothingLeaks) {
  Sp("tagset", "\\h");
  Sp("isset", "a\\hb");  // fill the arrays once, so that refilling them is what is measured
  const std::size_t before = ssp::druvo::LiveValueCount();
  for (int i = 0; i < 3; ++i) {
    Sp("isset", "a\\hb\\h");
    ssp::druvo::Release(Sp("tagget"));
    ssp::druvo::Release(Sp("leget"));
  }
  // The arrays hold 4 items each now instead of 3.
  EXPECT_EQ(ssp::druvo::LiveValueCount(), before + 2);
}

}  // namespace
