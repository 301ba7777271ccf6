// Classifying text sixteen bytes at a time, where the processor has SSE2 (every x86-64), for
// the stop index: which bytes of a block are one of the bytes looked for (the two of a stop
// class besides the zero byte) and which hold a lead-byte value. Whether a lead-byte value
// really begins a character depends on the bytes before it: in a run of lead-byte values that
// begins at a character start, every other byte is a lead and the bytes after those leads are
// their second bytes. The run ends are found with one addition, which carries through the runs
// that begin on even bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "SsChars.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ssp::engine_detail {

class CharBlocks {
 public:
  static constexpr std::size_t kBlock = 16;

  // Looks for the bytes of class ends but the zero byte, which must be two, with the lead
  // bytes of chars.
  CharBlocks(const CharTable& chars, CharTable::Class ends) {
#if defined(__SSE2__)
    unsigned looked_for[2] = {};
    unsigned count = 0;
    for (unsigned b = 1; b < 256; ++b) {
      if (!chars.Is(static_cast<unsigned char>(b), ends)) continue;
      if (count < 2) looked_for[count] = b;
      ++count;
    }
    usable_ = count == 2 && !chars.IsLead(0) &&
              !chars.IsLead(static_cast<unsigned char>(looked_for[0])) &&
              !chars.IsLead(static_cast<unsigned char>(looked_for[1]));
    first_ = _mm_set1_epi8(static_cast<char>(looked_for[0]));
    second_ = _mm_set1_epi8(static_cast<char>(looked_for[1]));
    for (unsigned b = 0; b < 256 && usable_; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      if (!chars.IsLead(byte) || (b > 0 && chars.IsLead(static_cast<unsigned char>(b - 1))))
        continue;
      unsigned last = b;
      while (last < 255 && chars.IsLead(static_cast<unsigned char>(last + 1))) ++last;
      if (range_count_ == kMaxRanges) {
        usable_ = false;
        break;
      }
      range_low_[range_count_] = _mm_set1_epi8(static_cast<char>(b));
      range_span_[range_count_] = _mm_set1_epi8(static_cast<char>(last - b));
      ++range_count_;
    }
#else
    (void)chars, (void)ends;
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
};

}  // namespace ssp::engine_detail
