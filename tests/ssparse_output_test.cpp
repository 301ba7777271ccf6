// ssparse's row writer: pieces larger than its buffer, texts written in parts, and the JSON and
// control escapes it writes, against nlohmann/json's reading of them.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "json_escape.h"
#include "row_writer.h"
#include "text_encoding.h"

namespace {

std::string g_sunk;
void Sink(std::string_view bytes) { g_sunk += bytes; }

// Every ASCII byte but zero and a three-byte character, many times over, so that a text spans
// parts and buffers and a character may be cut between parts.
std::string EveryAsciiByte(std::size_t times) {
  std::string text;
  for (std::size_t t = 0; t < times; ++t) {
    for (int b = 1; b < 128; ++b) text += static_cast<char>(b);
    text += "\xe3\x81\x82";
  }
  return text;
}

TEST(RowWriterTest, WritesEveryPieceInOrderThroughABufferSmallerThanThem) {
  constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
  g_sunk.clear();
  const std::string text = EveryAsciiByte(80);  // 10,400 bytes: three parts
  {
    ssp::RowWriter rows(Sink, 16);
    rows.Done(ssp::PutLiteral(rows.Room(1), "\""));
    rows.PutInParts(text, ssp::kJsonBytesPerByte, ssp::PutJsonChars);
    char* to = ssp::PutLiteral(rows.Room(1 + ssp::kMaxNumberLength), "\"");
    rows.Done(ssp::PutNumber(to, kLargest));
    rows.Flush();
  }
  std::string expected;
  ssp::AppendJsonString(expected, text);
  const std::string json = expected;
  expected += std::to_string(kLargest);
  EXPECT_EQ(g_sunk, expected);
  // The escapes are JSON: control characters, quotes and backslashes read back as they were.
  EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), text);
}

TEST(RowWriterTest, ControlsEscapedAsHexAndPaddingKeepsAtLeastOneSpace) {
  char row[64];
  char* end = ssp::PutControlsEscaped(row, std::string_view("a\x01\x7f\tb\xe3\x81\x82", 8));
  EXPECT_EQ(std::string(row, end), "a\\x01\\x7f\\x09b\xe3\x81\x82");
  end = ssp::PadTo(row + 3, row + 10);
  EXPECT_EQ(end, row + 10);
  end = ssp::PadTo(row + 12, row + 10);  // past the column: one space
  EXPECT_EQ(end, row + 13);
  EXPECT_EQ(row[12], ' ');
  EXPECT_EQ(ssp::ToHex(std::string_view("\x00\xff\x5c", 3)), "00ff5c");
}

}  // namespace
