// Moving over text a block at a time lands where stepping character by character does.
#include <random>

#include "CodePageGuard.h"
#include "SsCharBlocks.h"
#include "SsStopIndex.h"

namespace {

using ssparser_detail::CharBlocks;
using ssparser_detail::StopIndex;

// Character by character from p: the first character that is first, second or a zero byte, or
// a lead byte before a zero byte.
std::size_t StepToStop(const std::string& text, std::size_t p, char first, char second) {
  while (true) {
    const char c = text[p];
    if (c == first || c == second || c == 0) return p;
    if (!codepage::IsLeadByte(static_cast<unsigned char>(c))) {
      ++p;
    } else if (text[p + 1] == 0) {
      return p;
    } else {
      p += 2;
    }
  }
}

// Long runs of lead-byte values (whose parity decides what is a second byte), second bytes that
// look like the bytes looked for, and zero bytes after lead bytes.
const char kAlphabet[] =
    "\x81\x81\x9f\xe0\xfc\x83\x83\x5c\x5d\x25\x40\xa0"
    "a \\%]"
    "\0";

TEST(CharBlocksTest, LandsWhereCharacterStepsLand) {
  for (unsigned cp : {932u, 936u, 1252u}) {
    CodePageGuard guard(cp);
    for (const auto& [first, second] : {std::pair{'\\', '%'}, std::pair{'\\', ']'}}) {
      const CharBlocks blocks(codepage::LeadByteSet(), static_cast<unsigned char>(first),
                              static_cast<unsigned char>(second));
      std::mt19937 rng(cp * 31 + static_cast<unsigned>(second));
      std::uniform_int_distribution<std::size_t> len(0, 120), pick(0, sizeof kAlphabet - 2);
      for (int round = 0; round < 2000; ++round) {
        std::string text(len(rng), ' ');
        for (char& c : text) c = kAlphabet[pick(rng)];
        const std::size_t size = text.size();
        text.append(CharBlocks::kPadding, '\0');
        SCOPED_TRACE(testing::Message()
                     << "cp " << cp << " text " << Printable(text.substr(0, size)));
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        // Every character start up to the end, as a scan would reach them.
        for (std::size_t p = 0; p <= size;) {
          const std::size_t expected = StepToStop(text, p, first, second);
#if defined(__SSE2__)
          ASSERT_EQ(static_cast<std::size_t>(blocks.Skip(bytes + p) - bytes), expected)
              << "from " << p;
#else
          ASSERT_EQ(blocks.Skip(bytes + p), bytes + p);
#endif
          p = codepage::IsLeadByte(bytes[expected]) ? expected + 2 : expected + 1;
        }
      }
    }
  }
}

// The index of a whole text gives, from every character start, the stops that stepping finds,
// and tells second bytes from character starts, across the 64-byte words it is kept in.
TEST(StopIndexTest, FindsWhatCharacterStepsFind) {
  for (unsigned cp : {932u, 936u, 1252u}) {
    CodePageGuard guard(cp);
    const CharBlocks plain(codepage::LeadByteSet(), '\\', '%');
    const CharBlocks brackets(codepage::LeadByteSet(), '\\', ']');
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
      const StopIndex index(bytes, size, plain, brackets);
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
        ASSERT_EQ(index.NextPlainStop(q), StepToStop(text, q, '\\', '%')) << "from " << q;
        ASSERT_EQ(index.NextBracketStop(q), StepToStop(text, q, '\\', ']')) << "from " << q;
        p = codepage::IsLeadByte(bytes[q]) ? q + 2 : q + 1;
      }
    }
  }
}

// Without padding nothing is read past the position it starts from.
TEST(CharBlocksTest, DefaultBlocksReadNothing) {
  const CharBlocks blocks;
  const unsigned char byte = 'a';
  EXPECT_EQ(blocks.Skip(&byte), &byte);
}

}  // namespace
