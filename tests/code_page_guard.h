// Helpers for tests that run the engine under a chosen code page.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lead_bytes.h"

// Sets the Lead-byte set for the test's lifetime and restores the previous one afterwards.
class CodePageGuard {
 public:
  explicit CodePageGuard(unsigned cp) : previous_(ssp::codepage::CurrentAnsiCodePage()) {
    ssp::codepage::LoadLeadBytesForCodePage(cp);
  }
  ~CodePageGuard() { ssp::codepage::LoadLeadBytesForCodePage(previous_); }

 private:
  unsigned previous_;
};

// A fixture whose tests run under code page 932.
class Cp932Test : public ::testing::Test {
 private:
  CodePageGuard guard_{932};
};

// Shows a byte string as printable ASCII with every other byte as \xHH, for failure messages.
inline std::string Printable(const std::string& bytes) {
  std::string out;
  static const char kHex[] = "0123456789abcdef";
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
