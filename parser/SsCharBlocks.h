// Moving over text sixteen bytes at a time to the next character that matters, where the
// processor has SSE2 (every x86-64). A block is classified at once: which bytes are one of the
// bytes looked for (two chosen ones and the zero byte) and which hold a lead-byte value. Whether
// a lead-byte value really begins a character depends on the bytes before it: in a run of
// lead-byte values that begins at a character start, every other byte is a lead and the bytes
// after those leads are their second bytes. The run ends are found with one addition, which
// carries through the runs that begin on even bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ssparser_detail {

class CharBlocks {
 public:
  static constexpr std::size_t kBlock = 16;
  // Zero bytes a text needs after its end: a block may be read from one byte past the end.
  static constexpr std::size_t kPadding = kBlock + 2;

  // Blocks that are never read: Skip leaves every step to the caller, for texts without padding.
  CharBlocks() = default;

  // Looks for first, second and the zero byte.
  CharBlocks(const std::array<bool, 256>& lead_bytes, unsigned char first, unsigned char second) {
    for (unsigned b = 1; b < 256; ++b)
      steps_[b] = b == first || b == second ? kStop : lead_bytes[b] ? kLead : kSingle;
#if defined(__SSE2__)
    usable_ = !lead_bytes[0] && !lead_bytes[first] && !lead_bytes[second];
    first_ = _mm_set1_epi8(static_cast<char>(first));
    second_ = _mm_set1_epi8(static_cast<char>(second));
    for (unsigned b = 0; b < 256 && usable_; ++b) {
      if (!lead_bytes[b] || (b > 0 && lead_bytes[b - 1])) continue;
      unsigned last = b;
      while (last < 255 && lead_bytes[last + 1]) ++last;
      if (range_count_ == kMaxRanges) {
        usable_ = false;
        break;
      }
      range_low_[range_count_] = _mm_set1_epi8(static_cast<char>(b));
      range_span_[range_count_] = _mm_set1_epi8(static_cast<char>(last - b));
      ++range_count_;
    }
#endif
  }

  // By the byte a character begins with, the bytes a step over it takes: 2 for a lead byte, 1
  // for another single byte, and 0 for a byte looked for or the zero byte, which end a stretch.
  const unsigned char* Steps() const { return steps_.data(); }

  // From p, which begins a character, the first character start at or after p that holds a
  // byte looked for, or that is a lead byte before a zero byte. Where blocks cannot be used it
  // returns p, and the caller steps character by character.
  const unsigned char* Skip(const unsigned char* p) const {
#if defined(__SSE2__)
    if (!usable_) return p;
    std::uint32_t carry = 0;  // 1 when the block's first byte is the second byte of a character
    for (;; p += kBlock) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i zero_bytes = _mm_cmpeq_epi8(x, _mm_setzero_si128());
      const std::uint32_t zero = Bits(zero_bytes);
      const std::uint32_t stop = Bits(_mm_or_si128(
          zero_bytes, _mm_or_si128(_mm_cmpeq_epi8(x, first_), _mm_cmpeq_epi8(x, second_))));
      if ((carry & zero) != 0) return p - 1;
      const std::uint32_t leads = RealLeads(LeadValues(x) & ~carry);
      const std::uint32_t seconds = (leads << 1) | carry;
      const std::uint32_t ends = (stop & ~seconds) | ((zero & seconds) >> 1);
      if (ends != 0) return p + std::countr_zero(ends);
      carry = leads >> (kBlock - 1);
    }
#else
    return p;
#endif
  }

  // The bytes of lead_values that begin a character, where the block's first byte begins one:
  // in each run of lead-byte values, the first, third, fifth... byte.
  template <typename Word>
  static constexpr Word RealLeads(Word lead_values) {
    constexpr Word kEven = static_cast<Word>(0x5555555555555555u);
    const Word starts = lead_values & ~(lead_values << 1);
    // Adding a run's first bit clears the runs that begin on even bytes and leaves the others.
    const Word sum = lead_values + (starts & kEven);
    const Word even_runs = lead_values & ~sum;
    const Word odd_runs = lead_values & sum;
    return (even_runs & kEven) | (odd_runs & ~kEven);
  }

  // Whether blocks are read at all: SSE2, lead bytes in few ranges, none of them looked for.
  bool Usable() const {
#if defined(__SSE2__)
    return usable_;
#else
    return false;
#endif
  }

#if defined(__SSE2__)
  static std::uint32_t Bits(__m128i mask) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(mask));
  }

  // The bytes of x that are one of the two bytes looked for (not the zero byte).
  std::uint32_t LookedFor(__m128i x) const {
    return Bits(_mm_or_si128(_mm_cmpeq_epi8(x, first_), _mm_cmpeq_epi8(x, second_)));
  }

  // Bytes of x inside one of the lead-byte ranges. Code page 932 has two, which are tested
  // without a loop.
  std::uint32_t LeadValues(__m128i x) const {
    if (range_count_ == 2) [[likely]]
      return Bits(_mm_or_si128(InRange(x, 0), InRange(x, 1)));
    __m128i in = _mm_setzero_si128();
    for (int i = 0; i < range_count_; ++i) in = _mm_or_si128(in, InRange(x, i));
    return Bits(in);
  }
#endif

 private:
#if defined(__SSE2__)
  static constexpr int kMaxRanges = 6;

  // Bytes of x inside range i: x - low <= span, unsigned.
  __m128i InRange(__m128i x, int i) const {
    const __m128i offset = _mm_sub_epi8(x, range_low_[i]);
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, range_span_[i]), offset);
  }

  bool usable_ = false;
  __m128i first_{}, second_{};
  int range_count_ = 0;
  __m128i range_low_[kMaxRanges]{};
  __m128i range_span_[kMaxRanges]{};
#endif
  static constexpr unsigned char kStop = 0, kSingle = 1, kLead = 2;
  std::array<unsigned char, 256> steps_{};  // all kStop for blocks that are never read
};

}  // namespace ssparser_detail
