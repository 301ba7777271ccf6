// What a scan needs to know of a byte: whether it is a digit, and the length of a character,
// for every scan that steps through text one character at a time: a byte of the Lead-byte set
// and the byte after it are one character, any other byte is one.
// A text ends at its zero byte (a NUL-terminated subject) or at its size (a byte string, where a
// zero byte is content); a lead byte that the end cuts off is a character of one byte.
#pragma once

#include <cstddef>
#include <string_view>

#include "LeadBytes.h"

namespace ssparser_detail {

// An ASCII digit, "0" to "9" ("%d", "%D").
inline bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// Bytes of the character at p, in a text that ends at a zero byte.
inline std::size_t CharLength(const unsigned char* p) {
  return codepage::IsLeadByte(p[0]) && p[1] != 0 ? 2 : 1;
}

// Bytes of the character at i (< text.size()), in a text that ends at its size.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
  return codepage::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

}  // namespace ssparser_detail
