// The pieces the Satori reader passes between its steps: the full-width signs of Satori's syntax
// in each encoding and the step over a character (its text with origins is dialect_text.h's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "dialect.h"
#include "dialect_text.h"

namespace ssp::dialects::satori {

// The signs of Satori's syntax, as a dictionary in one encoding writes them.
struct Signs {
  std::string_view talk;        // ＊
  std::string_view word;        // ＠
  std::string_view assign;      // ＄
  std::string_view jump;        // ＞
  std::string_view jump_talk;   // ≫
  std::string_view jump_tag;    // ≧
  std::string_view choice;      // ＿
  std::string_view other;       // →
  std::string_view comment;     // ＃
  std::string_view escape;      // φ
  std::string_view open;        // （
  std::string_view close;       // ）
  std::string_view speaker;     // ：
  std::string_view minus;       // －
  std::string_view zero;        // ０ (the full-width digits follow it in both encodings)
  std::string_view comma;       // 、
  std::string_view wide_comma;  // ，
  std::string_view half_comma;  // ､
};

inline constexpr Signs kUtf8Signs = {
    "\xEF\xBC\x8A", "\xEF\xBC\xA0", "\xEF\xBC\x84", "\xEF\xBC\x9E", "\xE2\x89\xAB", "\xE2\x89\xA7",
    "\xEF\xBC\xBF", "\xE2\x86\x92", "\xEF\xBC\x83", "\xCF\x86",     "\xEF\xBC\x88", "\xEF\xBC\x89",
    "\xEF\xBC\x9A", "\xEF\xBC\x8D", "\xEF\xBC\x90", "\xE3\x80\x81", "\xEF\xBC\x8C", "\xEF\xBD\xA4"};
inline constexpr Signs kCp932Signs = {"\x81\x96", "\x81\x97", "\x81\x90", "\x81\x84", "\x81\xE1",
                                      "\x81\x86", "\x81\x51", "\x81\xA8", "\x81\x94", "\x83\xD3",
                                      "\x81\x69", "\x81\x6A", "\x81\x46", "\x81\x7C", "\x82\x4F",
                                      "\x81\x41", "\x81\x43", "\xA4"};

inline const Signs& SignsOf(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? kUtf8Signs : kCp932Signs;
}

// Bytes of the character at i (i < text.size()): a code page 932 lead byte and the byte after
// it, a valid UTF-8 sequence whole, any other byte alone.
inline std::size_t CharAt(std::string_view text, std::size_t i, TextEncoding encoding) {
  return encoding == TextEncoding::kCp932 ? ssp::language::Cp932CharLength(text, i)
                                          : ssp::language::Utf8CharLength(text, i);
}

// Whether text has sign at i.
inline bool HasAt(std::string_view text, std::size_t i, std::string_view sign) {
  return text.compare(i, sign.size(), sign) == 0;
}

// The value of the full-width or ASCII digit at i, with its length; -1 when there is none.
inline int DigitAt(std::string_view text, std::size_t i, const Signs& signs, std::size_t& length) {
  if (text[i] >= '0' && text[i] <= '9') {
    length = 1;
    return text[i] - '0';
  }
  const std::string_view zero = signs.zero;  // the last byte counts up from ０ to ９
  if (i + zero.size() <= text.size() &&
      text.compare(i, zero.size() - 1, zero.substr(0, zero.size() - 1)) == 0) {
    const int d = static_cast<unsigned char>(text[i + zero.size() - 1]) -
                  static_cast<unsigned char>(zero.back());
    if (d >= 0 && d <= 9) {
      length = zero.size();
      return d;
    }
  }
  return -1;
}

}  // namespace ssp::dialects::satori
