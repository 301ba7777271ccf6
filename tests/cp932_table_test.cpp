// The generated code page 932 tables against glibc's CP932 converter, which the tools used
// before them: every code both ways must agree.
#include <errno.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "cp932.h"

namespace {

class Converter {
 public:
  // iconv_open takes the target encoding first, so the arguments are swapped here.
  Converter(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
  ~Converter() { iconv_close(cd_); }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // in converted whole, or the empty string when the converter refuses any of it.
  std::string operator()(std::string in) {
    // Returns the descriptor to its initial state, so that a refused input cannot affect the next
    // conversion.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* src = in.data();
    char* dst = out;
    std::size_t src_left = in.size(), dst_left = sizeof out;
    // Output already written is dropped on failure, so a caller sees either the whole conversion
    // or "".
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        src_left != 0)
      return {};
    return std::string(out, static_cast<std::size_t>(dst - out));
  }

 private:
  iconv_t cd_;
};

// Writes one 16-bit unit, high byte first, so code must be below 0x10000: U+3042 gives the bytes
// 30 42.
std::string Utf16Be(char32_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string Cp932Bytes(int code) {
  // Codes below 0x100 are one byte; a larger one is lead byte, then trail byte, so 0x835C gives 83
  // 5C.
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string Hex(unsigned code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

bool IsLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(Cp932Table, DecodesEveryCodeAsGlibcDoes) {
  Converter glibc("CP932", "UTF-16BE");
  int characters = 0;
  for (unsigned code = 1; code < 0x10000; ++code) {
    const bool pair = code > 0xFF;
    // Skips numbers that are no complete code: 0x4181, whose high byte is no lead byte, and 0x81,
    // a lead byte without its trail.
    if (pair ? !IsLeadByte(code >> 8) : IsLeadByte(code)) continue;
    const std::string expected = glibc(Cp932Bytes(static_cast<int>(code)));
    // Zero stands for "no character" and is matched with the converter's empty string. That is why
    // the loop starts at 1: a decoded zero byte would look the same.
    const char16_t got = ssp::cp932::ToUnicode(code);
    EXPECT_EQ(got == 0 ? std::string() : Utf16Be(got), expected) << Hex(code);
    characters += got != 0;
  }
  EXPECT_EQ(characters, 9794);  // 127 ASCII bytes after the zero byte, 63 katakana, 9604 pairs
}

TEST(Cp932Table, EncodesEveryCodePointAsGlibcDoes) {
  Converter glibc("UTF-16BE", "CP932");
  for (char32_t code = 1; code < 0x10000; ++code) {
    // Surrogates are halves of a UTF-16 pair and no characters by themselves.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const int got = ssp::cp932::FromUnicode(code);
    EXPECT_EQ(got < 0 ? std::string() : Cp932Bytes(got), glibc(Utf16Be(code)))
        << Hex(static_cast<unsigned>(code));
  }
  // Lies beyond the loop's range; cut to 16 bits it would be looked up as 0xF600.
  EXPECT_EQ(ssp::cp932::FromUnicode(0x1F600), -1);
}

}  // namespace
