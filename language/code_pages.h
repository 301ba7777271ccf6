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

}  // namespace ssp::language
