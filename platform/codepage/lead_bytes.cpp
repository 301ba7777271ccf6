/*
 * Fills the lead-byte table during static initialisation and lets a caller refill it for another
 * code page. The table and the code page number are set together, so they describe the same page.
 * Outside Windows the path runs from environment to locale name to code page to table.
 */
#include "lead_bytes.h"

#include <cstdlib>
#include <string>

#include "code_pages.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ssp::codepage {

namespace detail {
std::array<bool, 256> g_lead_bytes{};
unsigned g_code_page = 1252;
}  // namespace detail

namespace {

using detail::g_code_page;

#ifdef _WIN32
void FillFromSystem() {
  CPINFO info{};
  detail::g_lead_bytes.fill(false);
  g_code_page = GetACP();
  // If the query fails, the set stays empty and every byte counts as a single character.
  if (!GetCPInfo(CP_ACP, &info)) return;
  // LeadByte holds pairs of first and last values, ended by zeros; the unsigned counter can pass
  // 255, so a range ending there still stops.
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
    for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
      detail::g_lead_bytes[b] = true;
}
#else
void FillFromSystem() {
  LoadLeadBytesForCodePage(AnsiCodePageForLocale(LocaleNameFromEnvironment()));
}
#endif

// Filled before main() runs, and when a plug-in module is loaded.
const bool g_filled_at_startup = (FillFromSystem(), true);

}  // namespace

unsigned AnsiCodePageForLocale(std::string_view name) {
  const size_t end = name.find_first_of("_.@");
  const std::string_view language = name.substr(0, end);
  // "zh_TW.UTF-8" gives "TW" and so 950; "zh.UTF-8" has no territory and gives 936.
  const std::string_view territory =
      end != std::string_view::npos && name[end] == '_' ? name.substr(end + 1, 2) : "";
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "zh")
    return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
  return 1252;
}

std::string_view LocaleNameFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    // The returned view points into the environment's own memory, so it holds only while that
    // variable is unchanged.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

void LoadLeadBytesForCodePage(unsigned cp) {
  (void)g_filled_at_startup;
  g_code_page = cp;
  detail::g_lead_bytes = ssp::language::LeadBytesOfCodePage(cp);
}

}  // namespace ssp::codepage
