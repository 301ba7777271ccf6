#include "ghost_script.h"

#include <random>
#include <vector>

namespace ssp::test_support {
namespace {

// Japanese text pieces in code page 932. Several hold characters whose second byte is 0x5C:
// ソ (83 5C), 表 (95 5C), 能 (94 5C), 十 (8F 5C).
// clang-format off
const char* const kWords[] = {
    "\202\261\202\361\202\311\202\277\202\315",  // こんにちは
    "\203\\\203t\203g",                          // ソフト
    "\225\\\216\246",                            // 表示
    "\224\\\227\315",                            // 能力
    "\217\\\225\252",                            // 十分
    "\215\241\223\372\202\315",                  // 今日は
    "\202\346\202\244\201A",                     // よう、
    "\220\346\220\266",                          // 先生
    "\202\240\202\242\202\244\202\246\202\250",  // あいうえお
    "\201B",                                     // 。
    "\203J\203^\203J\203i",                      // カタカナ
    "\261\262\263",                              // ｱｲｳ (single-byte katakana)
    "hello, ",
    "OK",
};
// clang-format on

// clang-format off
const char* const kTags[] = {
    "\\0",         "\\1",          "\\h",         "\\u",          "\\s[0]",     "\\s[10]",
    "\\s[-1]",     "\\s5",         "\\w9",        "\\w5",         "\\n",        "\\n[half]",
    "\\_w[500]",   "\\e",          "\\c",         "\\b[2]",       "\\i[3]",     "\\_q",
    "\\x",         "\\t",          "\\-",         "\\*",          "\\p[2]",     "\\f[bold,1]",
    "\\_s",        "\\_l[0,0]",    "\\8[se.wav]", "\\_b[a.png,0,0]",
};
// clang-format on

const char* const kMetas[] = {"%username", "%selfname",     "%selfname2", "%keroname",
                              "%month",    "%day",          "%hour",      "%minute",
                              "%ms",       "%property[a.b]"};

}  // namespace

std::string GhostScript(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  std::string s;
  s.reserve(size + 256);
  while (s.size() < size) {
    // One dictionary line: a scope, a surface, some talk, and an ending.
    s += pick(2) == 0 ? "\\0\\s[0]" : "\\1\\s[10]";
    for (std::size_t i = 0, n = 2 + pick(6); i < n; ++i) {
      switch (pick(12)) {
        case 0:
        case 1:
          s += kTags[pick(std::size(kTags))];
          break;
        case 2:
          s += kMetas[pick(std::size(kMetas))];
          break;
        case 3:
          s += pick(2) == 0 ? "\\\\" : "\\%";  // escape pairs
          break;
        case 4:
          s.append("\\q[\225\\\216\246,OnChoice")
              .append(std::to_string(pick(10)))
              .append("]");  // \q[表示,OnChoiceN]
          break;
        case 5:
          s += "\\![raise,OnTest,a\\]b]";
          break;
        case 6:
          s += "100% ";
          break;
        default:
          for (std::size_t w = 0, m = 1 + pick(4); w < m; ++w) s += kWords[pick(std::size(kWords))];
      }
    }
    s += pick(3) == 0 ? "\\e" : "\\w9\\n";
    s += "\r\n";
  }
  return s;
}

}  // namespace ssp::test_support
