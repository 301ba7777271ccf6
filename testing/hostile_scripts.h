// Scripts made to defeat a scanner: each shape is a short unit repeated to the wanted size,
// parsed under the built-in pattern sets or under tag or meta lines of its own. The benchmarks time
// them and a test counts the engine's scan steps on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ssp::test_support {

// unit repeated until there are at least size bytes.
inline std::string Repeat(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text.append(unit);
  return text;
}

struct HostileShape {
  const char* name;
  const char* tags;  // tag pattern lines; nullptr for the built-in set
  std::string (*make)(std::size_t size);
  const char* metas = nullptr;  // meta pattern lines; nullptr for the built-in set

  bool BuiltinSets() const { return tags == nullptr && metas == nullptr; }
};

inline constexpr HostileShape kHostileShapes[] = {
    // Unclosed parameters of the built-in tags, plain and with escapes or lead bytes inside.
    {"unclosed_q", nullptr, [](std::size_t n) { return Repeat("\\q[", n); }},
    {"unclosed_command", nullptr, [](std::size_t n) { return Repeat("\\![raise,", n); }},
    {"unclosed_wait", nullptr, [](std::size_t n) { return Repeat("\\_w[", n); }},
    {"unclosed_surface_escaped", nullptr, [](std::size_t n) { return Repeat("\\s[\\]", n); }},
    {"unclosed_each_kind", nullptr,
     [](std::size_t n) { return Repeat("\\n[\\_b[\\f[\\j[\\8[\\i[\\c[\\_l[\\p[%property[", n); }},
    {"escapes_in_unclosed", nullptr, [](std::size_t n) { return Repeat("\\q[\\\\\\]\\%", n); }},
    {"lead_before_brackets", nullptr,
     [](std::size_t n) { return Repeat("\\q\x81[\x81]\\q[\x83\x5c", n); }},
    {"nested_opens", nullptr, [](std::size_t n) { return Repeat("\\q[[[[[[[[", n); }},
    // Runs that a scanner might walk back and forth, and prefixes of longer tags.
    {"backslash_run", nullptr, [](std::size_t n) { return Repeat("\\", n) + "q[x]"; }},
    {"percent_run", nullptr, [](std::size_t n) { return Repeat("%%%%%%%\\%", n); }},
    {"near_prefixes", nullptr,
     [](std::size_t n) { return Repeat("\\_\\__\\_w\\!\\_a\\__q\\_s", n); }},
    // Lines that read past a parameter closed only at the end, into digits or content, and then
    // fail: each step would read the whole second half again.
    {"closed_at_the_end", "\\x%b!\r\n", [](std::size_t n) { return Repeat("\\x[", n) + "]"; }},
    {"digits_after_far_close", "\\x%b%D!\r\n\\y%b%b%D!\r\n",
     [](std::size_t n) {
       return Repeat("\\x[\\y[", n / 2) + "]" + Repeat("1", n / 4) + "[]" + Repeat("2", n / 4);
     }},
    {"content_after_far_close", "\\x%b%c]!\r\n\\x%b%.%c]!\r\n\\x%b%.%.%c]!\r\n\\x%b%M%c]!\r\n",
     [](std::size_t n) {
       return Repeat("\\x[", n / 2) + "]" + Repeat("\\\\", n / 4) + Repeat("\x83\x5c", n / 4);
     }},
    // Content that begins after the second byte 0x5C of a character ("ソ"), which a scan that
    // came from before it would not take for a backslash.
    {"content_after_second_byte", "\\%M%c]!\r\n",
     [](std::size_t n) { return Repeat("\\\x83\x5c", n); }},
    // Meta words whose lines read a parameter or content that nothing closes: no backslash or
    // "]" lies between the percent signs, so the scan of every meta step would run to the end.
    {"unclosed_property", nullptr, [](std::size_t n) { return Repeat("%property[", n); }},
    {"meta_codes_unclosed", nullptr,
     [](std::size_t n) { return Repeat("%[%x%1%12%a%\x83\x5c%\x95\x5c", n); },
     "%b\r\n%c]\r\n%d%c]\r\n%D%c]\r\n%m%c]\r\n%M%c]\r\n%.%c]\r\n"},
    // Meta lines that read past a parameter closed only at the end, into digits or content.
    {"meta_after_far_close", nullptr,
     [](std::size_t n) {
       return Repeat("%x[", n / 2) + "]" + Repeat("1", n / 4) + Repeat("\x83\x5c", n / 8);
     },
     "x%b%D;\r\nx%b%d%c;\r\nx%b%m%c;\r\nx%b%M%c;\r\nx%b%.%c;\r\nx%b%c;\r\n"},
};

}  // namespace ssp::test_support
