// The stop index finds, from every character start, the stops that stepping through the
// character table finds.
#include <random>

#include "SsChars.h"
#include "SsStopIndex.h"
#include "code_page_guard.h"
#include "code_pages.h"

namespace {

using ssp::engine_detail::CharTable;
using ssp::engine_detail::StopIndex;

// Long runs of lead-byte values (whose parity decides what is a second byte), second bytes that
// look like the bytes looked for, and zero bytes after lead bytes.
const char kAlphabet[] =
    "\x81\x81\x9f\xe0\xfc\x83\x83\x5c\x5d\x25\x40\xa0"
    "a \\%]"
    "\0";

// Across the 64-byte words the index is kept in, it tells second bytes from character starts
// and gives what CharTable::NextStop gives for both stop classes.
TEST(StopIndexTest, FindsWhatCharacterStepsFind) {
  for (unsigned cp : {932u, 936u, 1252u}) {
    const CharTable chars(ssp::language::LeadBytesOfCodePage(cp));
    std::mt19937 rng(cp);
    std::uniform_int_distribution<std::size_t> len(0, 300), pick(0, sizeof kAlphabet - 2);
    for (int round = 0; round < 1000; ++round) {
      std::string text(len(rng), ' ');
      for (char& c : text) c = kAlphabet[pick(rng)];
      if (round == 0) text = std::string(63, 'a') + "\x81" + std::string(1, '\0') + "b%";
      const std::size_t size = text.size();
      text.append(StopIndex::kPadding, '\0');
      SCOPED_TRACE(testing::Message()
                   << "cp " << cp << " text " << Printable(text.substr(0, size)));
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      const StopIndex index(bytes, size, chars);
#if defined(__SSE2__)
      ASSERT_TRUE(index.Built());
#else
      ASSERT_FALSE(index.Built());
      continue;
#endif
      std::size_t p = 0;
      for (std::size_t q = 0; q <= size + 2; ++q) {
        ASSERT_EQ(index.IsSecondByte(q), q < p) << "at " << q;
        if (q < p) continue;
        ASSERT_EQ(index.NextPlainStop(q), chars.NextStop(bytes, q, CharTable::kEndsPlain))
            << "from " << q;
        ASSERT_EQ(index.NextBracketStop(q), chars.NextStop(bytes, q, CharTable::kEndsContent))
            << "from " << q;
        p = q + (chars.IsLead(bytes[q]) ? 2 : 1);
      }
    }
  }
}

// The stops of the table itself: a lead byte takes the byte after it (a second byte that looks
// like a backslash, "%" or "]" is no stop) unless that byte is the zero byte.
TEST(CharTableTest, NextStopStepsOverDoubleByteCharacters) {
  const CharTable chars(ssp::language::LeadBytesOfCodePage(932));
  const struct {
    std::string text;
    std::size_t plain, content;
  } kCases[] = {
      {"ab\\c", 2, 2},   {"a%]", 1, 2},    {"a]%", 2, 1},
      {"\x83\\%", 2, 3}, {"\x83]]", 3, 2}, {"\x81\x81\x81\\x", 5, 5},
      {"abc\x81", 3, 3}, {"", 0, 0},       {"\x83%\x83]a]", 6, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Printable(c.text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.c_str());
    EXPECT_EQ(chars.NextStop(bytes, 0, CharTable::kEndsPlain), c.plain);
    EXPECT_EQ(chars.NextStop(bytes, 0, CharTable::kEndsContent), c.content);
  }
}

}  // namespace
