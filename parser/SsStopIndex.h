// Where a whole padded text's stretches end, found once for the text instead of at every step:
// one bit per byte, 64 bytes to a word, for the characters that end plain text (a backslash, a
// percent sign, the zero byte), for those that end a parameter's stretch (a backslash, "]", the
// zero byte), and for the second bytes of double-byte characters. A lead byte before a zero
// byte is a stop of both kinds, as it is for the block skipper.
//
// The index finds at once what CharTable::NextStop finds by stepping. The characters are those
// of a walk from the text's first byte. A step that begins at a second
// byte of that walk (a pattern may end inside a character) sees other characters, so callers
// ask IsSecondByte first and step themselves there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "SsCharBlocks.h"

namespace ssp::engine_detail {

class StopIndex {
 public:
  // Zero bytes a text needs after its end: the last word read ends up to 66 bytes past it.
  static constexpr std::size_t kPadding = 80;

  // An index that Built() reports as missing.
  StopIndex() = default;

  // Indexes text (size bytes, then kPadding zero bytes) with the lead bytes and stop classes
  // of chars. Nothing is built where blocks cannot be read.
  StopIndex(const unsigned char* text, std::size_t size, const CharTable& chars) {
#if defined(__SSE2__)
    const CharBlocks plain_blocks(chars, CharTable::kEndsPlain);
    const CharBlocks bracket_blocks(chars, CharTable::kEndsContent);
    if (!plain_blocks.Usable() || !bracket_blocks.Usable()) return;
    count_ = (size + 2) / 64 + 1;
    words_ = std::make_unique_for_overwrite<Word[]>(count_);
    Word* const words = words_.get();
    std::uint64_t carry = 0;  // 1 when the word's first byte is a second byte
    for (std::size_t i = 0; i < count_; ++i) {
      const unsigned char* p = text + i * 64;
      Bits64 bits;
      bits.Add(p, 0, plain_blocks, bracket_blocks);
      bits.Add(p, 1, plain_blocks, bracket_blocks);
      bits.Add(p, 2, plain_blocks, bracket_blocks);
      bits.Add(p, 3, plain_blocks, bracket_blocks);
      const auto [zero, plain_stops, bracket_stops, lead_values] = bits;
      const std::uint64_t leads = CharBlocks::RealLeads(lead_values & ~carry);
      const std::uint64_t seconds = (leads << 1) | carry;
      // A zero byte that is a second byte makes its lead a stop, which may be in the last word.
      const std::uint64_t zero_seconds = zero & seconds;
      if (zero_seconds & 1) [[unlikely]] {
        words[i - 1].plain |= std::uint64_t{1} << 63;
        words[i - 1].brackets |= std::uint64_t{1} << 63;
      }
      const std::uint64_t starts = ~seconds;
      words[i] = {((plain_stops | zero) & starts) | (zero_seconds >> 1),
                  ((bracket_stops | zero) & starts) | (zero_seconds >> 1), seconds};
      carry = leads >> 63;
    }
#else
    (void)text, (void)size, (void)chars;
#endif
  }

  bool Built() const { return count_ > 0; }

  // Whether p is the second byte of a double-byte character; p is at most the text's size + 2.
  bool IsSecondByte(std::size_t p) const { return (words_[p / 64].seconds >> (p % 64)) & 1; }

  // From p, a character start at most the text's size + 2, the first plain-text stop.
  std::size_t NextPlainStop(std::size_t p) const { return Next(&Word::plain, p); }
  // From p, a character start at most the text's size + 2, the first parameter stop.
  std::size_t NextBracketStop(std::size_t p) const { return Next(&Word::brackets, p); }

 private:
#if defined(__SSE2__)
  // The bytes of 64 that are zero, that end plain text or a parameter's stretch, and that hold
  // lead-byte values; filled a block at a time.
  struct Bits64 {
    std::uint64_t zero = 0, plain_stops = 0, bracket_stops = 0, lead_values = 0;

    void Add(const unsigned char* p, int block, const CharBlocks& plain,
             const CharBlocks& brackets) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
      const int shift = 16 * block;
      zero |= std::uint64_t{CharBlocks::Bits(_mm_cmpeq_epi8(x, _mm_setzero_si128()))} << shift;
      plain_stops |= std::uint64_t{plain.LookedFor(x)} << shift;
      bracket_stops |= std::uint64_t{brackets.LookedFor(x)} << shift;
      lead_values |= std::uint64_t{plain.LeadValues(x)} << shift;
    }
  };
#endif

  struct Word {
    std::uint64_t plain;
    std::uint64_t brackets;
    std::uint64_t seconds;
  };

  // The zero bytes after the text are stops, and the last one read is in the last word, so the
  // search ends there at the latest.
  std::size_t Next(std::uint64_t Word::*stops, std::size_t p) const {
    std::size_t i = p / 64;
    std::uint64_t bits = words_[i].*stops & (~std::uint64_t{0} << (p % 64));
    while (bits == 0) bits = words_[++i].*stops;
    return i * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  }

  std::unique_ptr<Word[]> words_;
  std::size_t count_ = 0;
};

}  // namespace ssp::engine_detail
