// What every scan knows of a byte, in one table: whether it begins a double-byte character (a
// byte of the Lead-byte set, which with the byte after it is one character), whether it is a
// digit, and which stretches of text it ends. The tokenizer, the matcher, the parameter scans,
// the parameter helpers and the pattern index all ask it, and the stop index and the block
// classifier are built from it. The two kinds of text and the length of a character are the
// language's (code_pages.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code_pages.h"
#include "escapes.h"

namespace ssp::engine_detail {

using ssp::language::SizedText;
using ssp::language::ZeroEndedText;

using ssp::language::ContentStep;

class CharTable {
 public:
  enum Class : std::uint8_t {
    kLeadByte = 1,     // begins a double-byte character
    kAsciiDigit = 2,   // an ASCII digit, "0" to "9" ("%d", "%D")
    kEndsPlain = 4,    // ends plain text: a backslash, a percent sign, the zero byte
    kEndsContent = 8,  // ends a stretch of parameter content: a backslash, "]", the zero byte
  };

  // The table for the lead bytes marked in lead_bytes.
  explicit CharTable(const std::array<bool, 256>& lead_bytes) {
    for (unsigned b = 0; b < 256; ++b) classes_[b] = lead_bytes[b] ? kLeadByte : 0;
    for (const char b : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) Add(b, kAsciiDigit);
    for (const char b : {'\\', '%', '\0'}) Add(b, kEndsPlain);
    for (const char b : {'\\', ']', '\0'}) Add(b, kEndsContent);
  }

  bool Is(unsigned char b, Class c) const { return (classes_[b] & c) != 0; }
  bool IsLead(unsigned char b) const { return Is(b, kLeadByte); }
  bool IsDigit(unsigned char b) const { return Is(b, kAsciiDigit); }

  // Bytes of the character at i, which the text does not end at; a lead byte that the end
  // cuts off is a character of one byte.
  template <typename Text>
  std::size_t CharLength(const Text& text, std::size_t i) const {
    return ssp::language::CharLength(text, i, [this](unsigned char b) { return IsLead(b); });
  }
  std::size_t CharLength(const unsigned char* p) const { return CharLength(ZeroEndedText{p}, 0); }
  std::size_t CharLength(std::string_view text, std::size_t i) const {
    return CharLength(SizedText{text}, i);
  }

  // The rule of parameter content (escapes.h), from q, a character start in it.
  template <typename Text>
  ContentStep StepContent(const Text& text, std::size_t q) const {
    return ssp::language::StepContent(text, q, [this](unsigned char b) { return IsLead(b); });
  }

  // From q, a character start in parameter content, its end: where StepContent is done.
  template <typename Text>
  std::size_t ContentEnd(const Text& text, std::size_t q) const {
    ContentStep step{q, false};
    while (!step.done) step = StepContent(text, step.at);
    return step.at;
  }

  // From p, a character start in a text that ends at a zero byte, the first character start
  // whose byte is of class ends (which holds the zero byte), or a lead byte before the zero
  // byte. The plain path of every stretch; the stop index finds the same places at once.
  std::size_t NextStop(const unsigned char* text, std::size_t p, Class ends) const {
    while (!Is(text[p], ends)) {
      if (IsLead(text[p])) {
        if (text[p + 1] == 0) break;
        ++p;
      }
      ++p;
    }
    return p;
  }

 private:
  void Add(char b, Class c) { classes_[static_cast<unsigned char>(b)] |= c; }

  std::array<std::uint8_t, 256> classes_{};
};

// The table of the process's Lead-byte set as it is now, made anew when the code page changes:
// the one the parser's static helpers step with.
const CharTable& CurrentChars();

}  // namespace ssp::engine_detail
