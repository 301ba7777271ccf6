#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_messages.h"
#include "lines.h"

namespace {

using ssp::language::FaultyTagLineMessage;
using ssp::language::FaultyTagLineOf;

TEST(LanguageTest, TheLineOfAFaultyTagLineIsReadBackFromItsMessageAlone) {
  const std::string other = "TagPattern\225\134\213L\203~\203X ";  // the words before the number
  const struct {
    std::string message;
    long line;
  } kCases[] = {
      {FaultyTagLineMessage(1), 1},
      {FaultyTagLineMessage(2147483647), 2147483647},
      {other, 0},
      {other + "x \215s\226\332", 0},
      {other + "3", 0},
      {ssp::language::kWrongElementType, 0},
      {"", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(FaultyTagLineOf(c.message), c.line) << c.message;
}

TEST(LanguageTest, LinesEndAtCrLfLfOrALoneCr) {
  const struct {
    const char* text;
    std::vector<std::string> lines;  // "offset:bytes"
  } kCases[] = {
      {"", {}},
      {"a", {"0:a"}},
      {"a\r\n", {"0:a"}},
      {"a\r\nb\nc\rd", {"0:a", "3:b", "5:c", "7:d"}},
      {"a\n\rb", {"0:a", "2:", "3:b"}},
      {"\r\r\n\n", {"0:", "1:", "3:"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> lines;
    ssp::language::ForEachLine(c.text, [&](std::string_view line, std::size_t at) {
      lines.push_back(std::to_string(at) + ":" + std::string(line));
    });
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

}  // namespace
