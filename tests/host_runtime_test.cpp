// The host runtime's value model, and the plug-in's value bridge running against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes.h"
#include "dll_plugin_helper.h"
#include "druvo_host.h"

namespace {

using ssp::druvo::HostError;
using ssp::druvo::Kind;

// Sets the host's value limit for a test's scope.
class ValueLimitGuard {
 public:
  explicit ValueLimitGuard(std::size_t limit) : previous_(ssp::druvo::ValueLimit()) {
    ssp::druvo::SetValueLimit(limit);
  }
  ~ValueLimitGuard() { ssp::druvo::SetValueLimit(previous_); }

 private:
  std::size_t previous_;
};

TEST(HostRuntimeTest, AValuePastTheLimitIsRefusedWithTheNumberTheHostHolds) {
  EXPECT_EQ(ssp::druvo::ValueLimit(), ssp::druvo::kMaxValues);
  std::vector<druvo_value> made;
  {
    const std::size_t limit = ssp::druvo::LiveValueCount() + 3;
    const ValueLimitGuard guard(limit);
    const std::string message = "druvo: too many values: the script needs more than " +
                                std::to_string(limit) + " values at once, the most the host holds";
    made = {ssp::druvo::NewInt(1), ssp::druvo::NewArray(), ssp::druvo::NewString("x")};
    // Every way of making a value, the host's own and the exported one that a plug-in calls.
    for (const auto& make :
         {+[] { return ssp::druvo::NewInt(2); }, +[] { return ssp::druvo::NewGroup(); },
          +[] { return ruvo_var_new("y"); }}) {
      try {
        made.push_back(make());
        ADD_FAILURE() << "no error";
      } catch (const ssp::druvo::LimitError& e) {
        EXPECT_EQ(e.what(), message);
      }
    }
    EXPECT_EQ(made.size(), 3u);
    ssp::druvo::Release(made.back());  // a value released makes room for one more
    made.back() = ssp::druvo::NewInt(3);
  }
  made.push_back(ssp::druvo::NewInt(4));  // the limit restored
  ssp::druvo::SetValueLimit(ssp::druvo::kMaxValues + 1);
  EXPECT_EQ(ssp::druvo::ValueLimit(), ssp::druvo::kMaxValues);
  for (druvo_value v : made) ssp::druvo::Release(v);
}

TEST(HostRuntimeTest, ValuesHoldNothingIntegersBytesArraysAndGroups) {
  const druvo_value n = ssp::druvo::NewNothing(), i = ssp::druvo::NewInt(-7),
                    s = ssp::druvo::NewString(std::string("a\0b", 3)), a = ssp::druvo::NewArray(),
                    g = ssp::druvo::NewGroup();
  EXPECT_EQ(ssp::druvo::KindOf(n), Kind::Nothing);
  EXPECT_EQ(ssp::druvo::IntOf(i), -7);
  EXPECT_EQ(ssp::druvo::BytesOf(s), std::string("a\0b", 3));
  EXPECT_EQ(ssp::druvo::BytesOf(i), "-7");
  EXPECT_EQ(ssp::druvo::ArrayLength(a), 0u);
  const druvo_value m = ssp::druvo::AddMember(g, "x");
  EXPECT_EQ(ssp::druvo::FindMember(g, "x"), m);
  EXPECT_EQ(ruvo_group_findMember(g, "y"), 0u);
  EXPECT_THROW(ssp::druvo::AddMember(g, "x"), HostError);
  for (druvo_value v : {n, i, s, a, g}) ssp::druvo::Release(v);
  EXPECT_FALSE(ssp::druvo::IsLive(m));  // members die with their group
}

TEST(HostRuntimeTest, HandlesThatAreNotLiveAndWrongKindsRaise) {
  const druvo_value s = ssp::druvo::NewString("x");
  const druvo_value g = ssp::druvo::NewGroup();
  const druvo_value a = ssp::druvo::NewArray();
  ssp::druvo::Release(s);
  char buffer[4];
  EXPECT_THROW(ruvo_var2str(s, buffer, 3), HostError);
  EXPECT_THROW(ruvo_var2int(0xFFFFFFF0u), HostError);
  EXPECT_THROW(ruvo_int2var(1, s), HostError);
  EXPECT_THROW(ruvo_var_free(s), HostError);
  EXPECT_THROW(ruvo_ary_get(g, 0), HostError);             // a group is no array
  EXPECT_THROW(ruvo_group_findMember(a, "x"), HostError);  // an array is no group
  EXPECT_THROW(ruvo_var2str(a, buffer, 3), HostError);     // nor a text
  EXPECT_THROW(ruvo_var2int(g), HostError);
  EXPECT_THROW(ruvo_ary_add(a, a), HostError);         // not into itself
  EXPECT_THROW(ruvo_getFuncArg(12345, 0), HostError);  // no such call
  EXPECT_THROW(ruvo_bin2var(nullptr, 3, a), HostError);
  EXPECT_THROW(ssp::druvo::Call("NO_SUCH_COMMAND", {}), HostError);
  // Handle 0 is no value: it reads as the empty text and as 0.
  EXPECT_EQ(ruvo_var2str(0, buffer, 3), 0);
  EXPECT_EQ(ruvo_var2int(0), 0);
  ssp::druvo::Release(g);
  ssp::druvo::Release(a);
}

TEST(HostRuntimeTest, ArraysTakeOverTheirItemsOnce) {
  const druvo_value outer = ssp::druvo::NewArray(), inner = ssp::druvo::NewArray(),
                    item = ssp::druvo::NewString("i");
  ruvo_ary_add(inner, item);
  EXPECT_THROW(ruvo_ary_add(outer, item), HostError);  // already owned
  ruvo_ary_add(outer, inner);
  EXPECT_THROW(ruvo_ary_add(inner, outer), HostError);  // would contain itself
  EXPECT_EQ(ruvo_ary_get(outer, 0), inner);
  EXPECT_EQ(ruvo_ary_get(outer, 1), 0u);
  EXPECT_EQ(ruvo_ary_get(outer, -1), 0u);
  EXPECT_THROW(ssp::druvo::Release(inner), HostError);  // it belongs to outer
  ruvo_var_free(outer);                                 // the handle stays, the items go
  EXPECT_TRUE(ssp::druvo::IsLive(outer));
  EXPECT_FALSE(ssp::druvo::IsLive(inner));
  EXPECT_FALSE(ssp::druvo::IsLive(item));
  EXPECT_EQ(ssp::druvo::KindOf(outer), Kind::Nothing);
  ssp::druvo::Release(outer);
}

TEST(HostRuntimeTest, Var2StrWritesAtMostSizeBytesAndReportsTheWholeLength) {
  const druvo_value v = ssp::druvo::NewString("abcdef");
  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(ruvo_var2str(v, buffer, 3), 6);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'z');
  EXPECT_EQ(ruvo_var2str(v, nullptr, 0), 6);
  EXPECT_EQ(ruvo_var2str(v, buffer, -1), 6);
  EXPECT_EQ(buffer[0], 'a');  // untouched
  ssp::druvo::Release(v);
}

TEST(HostRuntimeTest, Var2IntReadsTextsAsDecimalNumbers) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"42", 42},
               {" -5x", -5},
               {"+7", 7},
               {"abc", 0},
               {"", 0},
               {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) {
    const druvo_value v = ssp::druvo::NewString(c.text);
    EXPECT_EQ(ruvo_var2int(v), c.value) << c.text;
    ssp::druvo::Release(v);
  }
}

// Texts are kept inside the value up to a word, in pooled chunks of five sizes up to 64, on the
// heap beyond, and with their length in the heap block from 65535 on: every length around the
// word sizes and those boundaries must read back whole after any other text.
TEST(HostRuntimeTest, TextsOfEveryLengthReadBackAfterReplacingEachOther) {
  // clang-format off
  const std::size_t lengths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10,   11,    12,    15,    16,
                                 17, 18, 19, 20, 23, 24, 25, 31, 32, 33,   47,    48,    49,    63,
                                 64, 65, 1000, 65534, 65535, 65536, 70000};
  auto text_of = [](std::size_t n, char seed) {
    std::string t(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
      t[i] = static_cast<char>(static_cast<unsigned char>(seed) + i % 13 + (i % 5 == 0 ? 0x80u : 0u));
    return t;
  };
  // clang-format on
  for (std::size_t from : lengths) {
    for (std::size_t to : lengths) {
      const std::string first = text_of(from, 'a'), second = text_of(to, 'A');
      const druvo_value v = ssp::druvo::NewString(first);
      ASSERT_EQ(ssp::druvo::BytesOf(v), first) << from;
      ruvo_bin2var(second.data(), static_cast<std::int32_t>(second.size()), v);
      EXPECT_EQ(ssp::druvo::BytesOf(v), second) << from << " -> " << to;
      ruvo_int2var(5, v);  // a text replaced by an integer lets go of its bytes
      EXPECT_EQ(ssp::druvo::BytesOf(v), "5");
      ruvo_str2var(first.c_str(), v);  // up to the first zero byte
      EXPECT_EQ(ssp::druvo::BytesOf(v), std::string(first.c_str())) << from;
      ssp::druvo::Release(v);
    }
  }
  // A text written over an array releases what the array holds.
  const druvo_value a = ssp::druvo::NewArray(), item = ssp::druvo::NewString(text_of(40, 'x'));
  ruvo_ary_add(a, item);
  const std::string text = text_of(20, 'q');
  ruvo_bin2var(text.data(), static_cast<std::int32_t>(text.size()), a);
  EXPECT_EQ(ssp::druvo::BytesOf(a), text);
  EXPECT_FALSE(ssp::druvo::IsLive(item));
  EXPECT_THROW(ruvo_bin2var("x", -1, a), HostError);
  ssp::druvo::Release(a);
}

// The texts of 9 to 64 bytes share blocks by size; a size gives its blocks back when its last
// text goes, and not before: a text still live keeps its bytes, and one made afterwards works.
TEST(HostRuntimeTest, TextPoolsGiveTheirBlocksBackWhenTheirLastTextGoes) {
  const std::size_t before = ssp::druvo::TextPoolBytes();
  const druvo_value other_size = ssp::druvo::NewString(std::string(30, 'k'));  // a 32-byte chunk
  const std::size_t with_other = ssp::druvo::TextPoolBytes();
  EXPECT_GT(with_other, before);
  struct Case {
    std::size_t length, count;
  };
  // 16-, 24-, 48- and 64-byte chunks; the last case fills more than one block of 2 MiB.
  const Case kCases[] = {{9, 1000},  {16, 1000}, {17, 1000},
                         {24, 1000}, {33, 1000}, {64, (std::size_t{2} << 20) / 64 + 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    std::vector<druvo_value> texts;
    for (std::size_t i = 0; i < c.count; ++i) {
      std::string text(c.length, static_cast<char>('a' + i % 26));
      text[0] = static_cast<char>(i % 250 + 1);
      texts.push_back(ssp::druvo::NewString(text));
    }
    const std::size_t full = ssp::druvo::TextPoolBytes();
    EXPECT_GT(full, with_other);
    const std::size_t kept = c.count / 2;
    const std::string last = ssp::druvo::BytesOf(texts[kept]);
    for (std::size_t i = 0; i < c.count; ++i)
      if (i != kept) ssp::druvo::Release(texts[i]);
    EXPECT_EQ(ssp::druvo::TextPoolBytes(), full);
    EXPECT_EQ(ssp::druvo::BytesOf(texts[kept]), last);
    ssp::druvo::Release(texts[kept]);
    EXPECT_EQ(ssp::druvo::TextPoolBytes(), with_other);
    const druvo_value again = ssp::druvo::NewString(last);
    EXPECT_EQ(ssp::druvo::BytesOf(again), last);
    ssp::druvo::Release(again);
    EXPECT_EQ(ssp::druvo::BytesOf(other_size), std::string(30, 'k'));
  }
  ssp::druvo::Release(other_size);
  EXPECT_EQ(ssp::druvo::TextPoolBytes(), before);
}

// A released handle stays dead while its slot is given out again, until the generations run out
// (64 of them: the slot's 64th reuse gives the same handle back).
TEST(HostRuntimeTest, AReleasedHandleStaysDeadThroughTheReusesOfItsSlot) {
  constexpr druvo_value kIndexMask = (1u << 26) - 1;
  const druvo_value first = ssp::druvo::NewNothing();
  ssp::druvo::Release(first);
  int reuses = 0;
  for (int i = 0; i < 5000000 && reuses < 63; ++i) {
    const druvo_value v = ssp::druvo::NewInt(i);
    if ((v & kIndexMask) == (first & kIndexMask)) {
      ++reuses;
      ASSERT_NE(v, first) << reuses;
    }
    ASSERT_FALSE(ssp::druvo::IsLive(first)) << reuses;
    EXPECT_THROW(ruvo_var2int(first), HostError);
    ssp::druvo::Release(v);
  }
  EXPECT_EQ(reuses, 63);
}

// The handle table grows several times under many values, and reuses the slots of released
// ones: every live handle keeps its own value, and no released handle comes back to life.
TEST(HostRuntimeTest, HandlesKeepTheirValuesWhileTheTableGrowsAndSlotsAreReused) {
  const std::size_t live_before = ssp::druvo::LiveValueCount();
  std::vector<druvo_value> live, dead;
  std::vector<std::string> texts;
  const druvo_value array = ssp::druvo::NewArray();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 6000; ++i) {
      texts.push_back(std::to_string(round) + "/" +
                      std::string(static_cast<std::size_t>(i % 40), 'v') + std::to_string(i));
      live.push_back(ssp::druvo::NewString(texts.back()));
    }
    // Every third value goes, directly or through an array it was added to.
    for (std::size_t i = live.size(); i-- > 0;) {
      if (i % 3 != 0) continue;
      if (i % 2 == 0)
        ssp::druvo::Release(live[i]);
      else
        ruvo_ary_add(array, live[i]);
      dead.push_back(live[i]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ruvo_var_free(array);  // as the plug-in refills a member: emptied, then an array again
    ruvo_ary_create(array);
  }
  for (std::size_t i = 0; i < live.size(); ++i)
    ASSERT_EQ(ssp::druvo::BytesOf(live[i]), texts[i]) << i;
  for (druvo_value h : dead) ASSERT_FALSE(ssp::druvo::IsLive(h)) << h;
  std::vector<druvo_value> all = live;
  all.insert(all.end(), dead.begin(), dead.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle was given twice";
  EXPECT_EQ(ssp::druvo::LiveValueCount(), live_before + live.size() + 1);
  for (druvo_value h : live) ssp::druvo::Release(h);
  ssp::druvo::Release(array);
  EXPECT_EQ(ssp::druvo::LiveValueCount(), live_before);
}

TEST(HostRuntimeTest, AppendingChecksBothHandlesAndTheArraysKind) {
  const druvo_value array = ssp::druvo::NewArray(), text = ssp::druvo::NewString("t"),
                    gone = ssp::druvo::NewString("g");
  ssp::druvo::Release(gone);
  EXPECT_THROW(ruvo_ary_add(gone, text), HostError);   // a dead array
  EXPECT_THROW(ruvo_ary_add(array, gone), HostError);  // a dead item
  EXPECT_THROW(ruvo_ary_add(text, array), HostError);  // a text is no array
  EXPECT_THROW(ruvo_ary_add(array, 0), HostError);     // nor is 0 a value
  EXPECT_EQ(ssp::druvo::ArrayLength(array), 0u);
  // Many items: the list grows on the way, from the heap into a mapping of its own and within
  // it (2 MiB on), and keeps their order.
  std::vector<druvo_value> items;
  for (int i = 0; i < 1100000; ++i) {
    items.push_back(ssp::druvo::NewInt(i));
    ruvo_ary_add(array, items.back());
  }
  EXPECT_EQ(ssp::druvo::ArrayItems(array), items);
  ssp::druvo::Release(array);
  ssp::druvo::Release(text);
}

class ValueBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { ssp::druvo::ResetCounts(); }
};

TEST_F(ValueBridgeTest, ValueToStrTakesOneCallUpTo255BytesAndTwoAbove) {
  EXPECT_EQ(ValueToStr(0), "");
  EXPECT_EQ(ssp::druvo::Counts().var2str, 0u);
  for (std::size_t size : {0u, 1u, 255u, 256u, 257u, 100000u}) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; i += 7) text[i] = '\0';  // zero bytes come through too
    const druvo_value v = ssp::druvo::NewString(text);
    ssp::druvo::ResetCounts();
    EXPECT_EQ(ValueToStr(v), text) << size;
    EXPECT_EQ(ssp::druvo::Counts().var2str, size > 255 ? 2u : 1u) << size;
    ssp::druvo::Release(v);
  }
}

TEST_F(ValueBridgeTest, SetStrValueStoresBytesWholeAndTheEmptyTextWithStr2Var) {
  const druvo_value v = NewStrValue(std::string("x\0y\0", 4));
  EXPECT_EQ(ssp::druvo::BytesOf(v), std::string("x\0y\0", 4));
  EXPECT_EQ(ssp::druvo::Counts().bin2var, 1u);
  EXPECT_EQ(ssp::druvo::Counts().var_new, 1u);
  SetStrValue(v, "");
  EXPECT_EQ(ssp::druvo::KindOf(v), Kind::String);
  EXPECT_EQ(ssp::druvo::BytesOf(v), "");
  EXPECT_EQ(ssp::druvo::Counts().str2var, 1u);
  EXPECT_EQ(ssp::druvo::Counts().bin2var, 1u);
  ssp::druvo::Release(v);
}

TEST_F(ValueBridgeTest, IntegersAndNewValues) {
  const druvo_value seven = NewIntValue(7);
  EXPECT_EQ(ssp::druvo::IntOf(seven), 7);
  EXPECT_EQ(ValueToInt(seven), 7);
  EXPECT_EQ(ssp::druvo::Counts().var_new, 1u);
  EXPECT_EQ(ssp::druvo::Counts().int2var, 1u);
  const druvo_value empty = NewValue("");
  EXPECT_EQ(ssp::druvo::KindOf(empty), Kind::Nothing);
  const druvo_value text = NewValue("abc");
  EXPECT_EQ(ssp::druvo::BytesOf(text), "abc");
  for (druvo_value v : {seven, empty, text}) ssp::druvo::Release(v);
}

ValueHandle RUVO_CALL NoResult(CallHandle) { return 0; }

TEST_F(ValueBridgeTest, RegisterFunctionChecksTheTagFirst) {
  ssp::druvo::ClearCommands();
  RegisterFunction("CMD_A", "A", -3, NoResult, "description", "CMD_A");
  ASSERT_EQ(ssp::druvo::Commands().size(), 1u);
  EXPECT_EQ(ssp::druvo::Commands()[0].tag, -3);
  try {
    RegisterFunction("CMD_B", "B", -3, NoResult, "", "");
    FAIL() << "no error";
  } catch (const ssp::classlib::Exception& e) {
    // 『CMD_B』(tag=-3)が重複しています。
    EXPECT_EQ(e.Message(),
              "\201wCMD_B\201x(tag=-3)\202\252\217d\225\241\202\265\202\304\202\242"
              "\202\334\202\267\201B");
  }
  EXPECT_EQ(ssp::druvo::Counts().addFunction, 1u);
  EXPECT_EQ(ssp::druvo::Commands().size(), 1u);
  EXPECT_EQ(ssp::druvo::Call("CMD_A", {}), 0u);
  ssp::druvo::ClearCommands();
}

}  // namespace
