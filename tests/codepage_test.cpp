/*
 * Checks the way from environment to locale name to ANSI code page, and the lead bytes a code page
 * brings. The locale cases pass names in directly; the environment test changes process-wide
 * variables and puts them back itself, while the lead-byte test leaves restoring to CodePageGuard.
 */
#include <cstdlib>

#include "code_page_guard.h"

namespace {

TEST(CodePageTest, AnsiCodePageFollowsTheLocaleLanguage) {
  const struct {
    const char* locale;
    unsigned cp;
  } cases[] = {
      {"ja_JP.UTF-8", 932},  {"ja_JP.eucJP", 932}, {"ja", 932},          {"ja_JP@x", 932},
      {"en_US.UTF-8", 1252}, {"C", 1252},          {"POSIX", 1252},      {"", 1252},
      {"de_DE", 1252},       {"ko_KR.UTF-8", 949}, {"zh_CN.UTF-8", 936}, {"zh_TW.Big5", 950},
      {"jam_JM", 1252},
  };
  // The language must match whole: "jam_JM" begins with "ja" but expects 1252, not 932.
  for (const auto& c : cases)
    EXPECT_EQ(ssp::codepage::AnsiCodePageForLocale(c.locale), c.cp) << c.locale;
}

#ifndef _WIN32  // Windows reports its ANSI code page itself
TEST(CodePageTest, LocaleVariablesAreReadInOrder) {
  const char* saved[3];
  const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // Holds the old values, because a later setenv may invalidate what getenv returned; a null in
  // saved means the variable was unset.
  std::string copies[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    saved[i] = v ? (copies[i] = v).c_str() : nullptr;
  }
  // An empty LC_ALL is passed over, so LC_CTYPE decides here.
  setenv("LC_ALL", "", 1);
  setenv("LC_CTYPE", "ja_JP.UTF-8", 1);
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(ssp::codepage::LocaleNameFromEnvironment(), "ja_JP.UTF-8");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(ssp::codepage::LocaleNameFromEnvironment(), "C");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  EXPECT_EQ(ssp::codepage::LocaleNameFromEnvironment(), "en_US.UTF-8");
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      setenv(names[i], saved[i], 1);
    else
      unsetenv(names[i]);
  }
}

#endif

TEST(CodePageTest, LeadByteRangesOfCodePage932) {
  CodePageGuard cp(932);
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    const bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(ssp::codepage::IsLeadByte(static_cast<unsigned char>(b)), expected) << b;
    count += expected;
  }
  // 31 bytes from 0x81 to 0x9F and 29 from 0xE0 to 0xFC.
  EXPECT_EQ(count, 60);
  ssp::codepage::LoadLeadBytesForCodePage(1252);
  for (int b = 0; b < 256; ++b)
    EXPECT_FALSE(ssp::codepage::IsLeadByte(static_cast<unsigned char>(b)));
}

}  // namespace
