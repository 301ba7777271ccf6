#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp932_texts.h"
#include "element_kinds.h"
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

// Every message of the engine has its own English reason; anything else is given back as it is.
TEST(LanguageTest, EachEngineMessageHasAnEnglishReason) {
  const struct {
    std::string message;
    std::string reason;
  } kCases[] = {
      {ssp::language::kIndexOutOfRange, "an element index is past the last element"},
      {ssp::language::kWrongElementType, "a hook answered a kind of element that is none"},
      {ssp::language::kInputTooLong, "the script is longer than 2147483647 bytes"},
      {FaultyTagLineMessage(12),
       "a tag line begins with neither a backslash (a tag) nor \"!\" (an error tag)"},
      {"druvo: something else", "druvo: something else"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ssp::language::EngineMessageReason(c.message), c.reason);
  }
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

// A host program reads each element's kind back from its label; a label that is none of the
// four, also one a byte short or long of one, or the name for people, is plain text.
TEST(LanguageTest, AKindLabelIsReadBackAsItsKind) {
  using ssp::language::ElementKind;
  const struct {
    std::string label;
    ElementKind kind;
  } kCases[] = {
      {cp932::kTag, ElementKind::kTag},
      {cp932::kMetaChar, ElementKind::kMetaChar},
      {cp932::kError, ElementKind::kError},
      {cp932::kString, ElementKind::kString},
      {std::string(cp932::kTag) + "x", ElementKind::kString},
      {std::string(cp932::kError).substr(0, 5), ElementKind::kString},
      {"tag", ElementKind::kString},
      {"", ElementKind::kString},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ssp::language::KindOfLabel(c.label), c.kind);
  }
  for (std::size_t k = 0; k < ssp::language::kElementKindCount; ++k)
    EXPECT_EQ(ssp::language::KindOfLabel(ssp::language::kKindLabels[k]),
              static_cast<ElementKind>(k));
}

}  // namespace
