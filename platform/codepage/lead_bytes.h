// The Lead-byte set: the byte values that begin a double-byte character in the process's ANSI
// code page. It is filled once when the program starts, from the operating system's answer for
// the ANSI code page (on Windows GetCPInfo(CP_ACP); elsewhere derived from the locale name in
// LC_ALL, LC_CTYPE or LANG, the way Windows derives its ANSI code page from the user's language).
#pragma once

#include <array>
#include <string_view>

namespace ssp::codepage {

namespace detail {
extern std::array<bool, 256> g_lead_bytes;
extern unsigned g_code_page;
}  // namespace detail

// True when b begins a double-byte character.
inline bool IsLeadByte(unsigned char b) { return detail::g_lead_bytes[b]; }

// The whole set, indexed by byte value.
inline const std::array<bool, 256>& LeadByteSet() { return detail::g_lead_bytes; }

// The ANSI code page that Windows uses for a user of this locale: 932 for Japanese, 936 and 950
// for Chinese, 949 for Korean, 1252 for every other language and for "C", "POSIX" or "".
unsigned AnsiCodePageForLocale(std::string_view locale_name);

// The locale name that decides the ANSI code page: the first non-empty of LC_ALL, LC_CTYPE,
// LANG; empty when none is set.
std::string_view LocaleNameFromEnvironment();

// Refills the set with the lead-byte ranges of code page cp (none for a single-byte code page).
void LoadLeadBytesForCodePage(unsigned cp);

// The code page whose lead bytes the set holds now.
inline unsigned CurrentAnsiCodePage() { return detail::g_code_page; }

}  // namespace ssp::codepage
