// Which bytes begin a double-byte character in each code page the scripts are written in, and
// how long a character is: the rules every scan of a script shares, the engine's included.
//
// A text ends at its zero byte (a NUL-terminated subject) or at its size (a byte string, where a
// zero byte is content); a lead byte that the end cuts off is a character of one byte.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ssp::language {

// A Lead-byte set: true for the byte values that begin a double-byte character.
using LeadByteSet = std::array<bool, 256>;

// True when b begins a double-byte character of code page 932 (0x81 to 0x9F, 0xE0 to 0xFC).
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when b begins a double-byte character of code pages 936, 949 and 950 (0x81 to 0xFE).
constexpr bool IsWideLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The Lead-byte set of code page cp: 932 (Japanese), 936, 949, 950 (Chinese, Korean); none for
// any other, which are single-byte.
constexpr LeadByteSet LeadBytesOfCodePage(unsigned cp) {
  LeadByteSet set{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    set[b] = cp == 932 ? IsCp932LeadByte(byte)
                       : (cp == 936 || cp == 949 || cp == 950) && IsWideLeadByte(byte);
  }
  return set;
}

// A text that ends at its first zero byte.
struct ZeroEndedText {
  const unsigned char* bytes;
  unsigned char operator[](std::size_t i) const { return bytes[i]; }
  bool EndsAt(std::size_t i) const { return bytes[i] == 0; }
};

// A byte string, which ends at its size; a zero byte in it is content.
struct SizedText {
  std::string_view bytes;
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }
  bool EndsAt(std::size_t i) const { return i >= bytes.size(); }
};

// Bytes of the character at i of text, which does not end at i: 2 for a lead byte (is_lead)
// with a byte after it, else 1.
template <typename Text, typename IsLead>
constexpr std::size_t CharLength(const Text& text, std::size_t i, IsLead is_lead) {
  return is_lead(text[i]) && !text.EndsAt(i + 1) ? 2 : 1;
}

// Bytes of the code page 932 character at i of text (i < text.size()).
constexpr std::size_t Cp932CharLength(std::string_view text, std::size_t i) {
  return CharLength(SizedText{text}, i, IsCp932LeadByte);
}

// Bytes of the valid UTF-8 sequence at i (shortest form, no surrogate, at most U+10FFFF); 0 when
// the bytes there are not one. code gets the code point.
constexpr std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& code) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  std::size_t n = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    code = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    code = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    code = b0 & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Bytes of the UTF-8 character at i of text (i < text.size()): a valid sequence whole, and any
// other byte as one, so that no step swallows the ASCII byte after a stray one.
constexpr std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
  char32_t code = 0;
  const std::size_t n = Utf8SequenceLength(text, i, code);
  return n != 0 ? n : 1;
}

}  // namespace ssp::language
