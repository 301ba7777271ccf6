// Conversion between code page 932 and Unicode by tables generated at build time (cp932.py), so
// that no front end needs a converter of the system for code page 932.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssp::cp932 {

// A code page 932 character by its code: the byte, or lead byte * 256 + trail byte.
struct CodePair {
  std::uint16_t unicode;
  std::uint16_t cp932;
};

// The Unicode character of a code page 932 code; 0 when the code is no character. The byte 0
// and the other ASCII bytes are themselves.
char16_t ToUnicode(unsigned code);

// The code page 932 code that code is written as; -1 when it has none. Every code page 932
// character is in the Basic Multilingual Plane.
int FromUnicode(char32_t code);

// The tables behind both, written by cp932.py.
extern const char16_t kSingleByte[256];
extern const char16_t kDoubleByte[11340];  // lead bytes 0x81-0x9F, 0xE0-0xFC; trails 0x40-0xFC
extern const std::size_t kFromUnicodeCount;
extern const CodePair kFromUnicode[];  // by Unicode, ascending

}  // namespace ssp::cp932
