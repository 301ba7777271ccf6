// Scans that may run far ahead of the step that starts them: the content of a bracketed
// parameter ("%b", "%c") and a run of digits ("%D"). A step that fails takes only a few bytes,
// so the next step may start the same scan again over the same bytes; on an unclosed "[" after
// every tag that would cost the input's length at every step. A scan that runs long therefore
// remembers where it ended, and a later scan that reaches those bytes takes the answer instead
// of scanning them again: every byte is scanned at most once by the long part of any scan.
//
// Why an answer can be shared: inside a parameter a backslash escapes the next character and a
// lead byte takes the byte after it, so where a character begins depends on where the scan
// began. But a place whose byte before is neither a backslash nor a lead-byte value is a
// character start for every scan that passes it (such a byte always ends the character it
// belongs to), so all scans that pass such an anchored place go on alike and end alike. Digit
// runs have no such state: every digit run ends at its first non-digit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LeadBytes.h"
#include "SsCharBlocks.h"
#include "SsStopIndex.h"

namespace ssparser_detail {

// Scans of one text that ends at a zero byte. The tokenizer's working copy has padding, blocks
// and a stop index; other texts are scanned a character at a time.
class ParamScan {
 public:
  // Steps a scan takes before it consults what earlier scans found: short scans, the usual
  // ones, cost nothing more than their own steps.
  static constexpr unsigned kShortScan = 4;
  static constexpr unsigned kShortDigits = 64;

  // A text read a character at a time, which may end at its zero byte. Nothing is remembered:
  // one match over a text scans each byte once.
  ParamScan();
  // text is padded for blocks, and stops, when built, index it from its first byte with the
  // lead bytes of blocks. Long scans are remembered.
  ParamScan(const unsigned char* text, const CharBlocks& blocks, const StopIndex* stops);

  // Forgets what earlier scans found, for a text whose lead bytes changed; stops may be null.
  void Reset(const CharBlocks& blocks, const StopIndex* stops);

  // No later scan starts before text + floor, so what ends before it can be forgotten.
  void SetFloor(std::size_t floor) { floor_ = floor; }

  // The end of the parameter content that begins at p: the first "]" that is not escaped, or,
  // when the text ends first, its zero byte.
  const unsigned char* ContentEnd(const unsigned char* p) {
    return stops_ != nullptr && !stops_->IsSecondByte(Offset(p)) ? ContentEndIn<true>(p)
                                                                 : ContentEndIn<false>(p);
  }

  // Bytes of the whole bracketed parameter "[...]" at s; 0 when s holds none or it is not
  // closed ("%b").
  std::size_t Bracketed(const unsigned char* s) {
    if (*s != '[') return 0;
    const unsigned char* end = ContentEnd(s + 1);
    return *end == ']' ? static_cast<std::size_t>(end + 1 - s) : 0;
  }

  // Bytes of the parameter content at s, up to the first unescaped "]" or the end of the text;
  // 0 when s is "]" ("%c").
  std::size_t Content(const unsigned char* s) {
    return *s == ']' ? 0 : static_cast<std::size_t>(ContentEnd(s) - s);
  }

  // Bytes of the run of ASCII digits at s ("%D").
  std::size_t Digits(const unsigned char* s);

  // Steps that the scans of this object took: characters, blocks, indexed stops or digits.
  std::uint64_t Steps() const { return steps_; }

 private:
  // What a long scan found: every scan that passes an anchored place in [begin, end] ends at
  // end (offsets into the text). Spans do not overlap and are kept in order.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  class Spans {
   public:
    static constexpr std::size_t kNone = ~std::size_t{0};
    // The first span that ends at or after p, or kNone; spans that end before floor are
    // dropped on the way.
    std::size_t FirstEndingFrom(std::size_t p, std::size_t floor);
    Span& operator[](std::size_t i) { return spans_[i]; }
    // Adds [begin, end] before span next (kNone: at the back).
    void Insert(std::size_t next, std::size_t begin, std::size_t end);
    void Clear() {
      spans_.clear();
      head_ = 0;
    }

   private:
    std::vector<Span> spans_;
    std::size_t head_ = 0;  // the spans before it end before the floor
  };

  struct Step {
    const unsigned char* at;  // the end of the content when done, else the next character
    bool done;
  };

  std::size_t Offset(const unsigned char* p) const { return static_cast<std::size_t>(p - text_); }
  // Whether every scan that passes the byte before p goes on at p.
  static bool IsAnchored(const unsigned char* p) {
    return p[-1] != '\\' && !codepage::IsLeadByte(p[-1]);
  }

  // From p, a character start inside the content, past the next escape, or to the end. With
  // the index, p is also a character start of a walk from the text's first byte.
  template <bool kIndexed>
  Step StepContent(const unsigned char* p) const {
    if constexpr (kIndexed)
      p = text_ + stops_->NextBracketStop(Offset(p));
    else
      p = blocks_->Skip(p);  // where blocks are not read, p itself
    const unsigned char b = *p;
    if (b == ']' || b == 0) return {p, true};
    if (b == '\\') {
      const unsigned char escaped = p[1];
      if (escaped == 0) return {p + 1, true};
      if (!codepage::IsLeadByte(escaped)) return {p + 2, false};
      return p[2] == 0 ? Step{p + 2, true} : Step{p + 3, false};
    }
    // Any other character where blocks are not read; else a lead byte before the zero byte.
    if (codepage::IsLeadByte(b)) return p[1] == 0 ? Step{p + 1, true} : Step{p + 2, false};
    return {p + 1, false};
  }

  template <bool kIndexed>
  const unsigned char* ContentEndIn(const unsigned char* p) {
    const unsigned char* const start = p;
    for (unsigned n = 1; n <= kShortScan; ++n) {
      const Step step = StepContent<kIndexed>(p);
      if (step.done) {
        steps_ += n;
        return step.at;
      }
      p = step.at;
    }
    steps_ += kShortScan;
    return LongContentEnd<kIndexed>(start, p);
  }
  template <bool kIndexed>
  const unsigned char* LongContentEnd(const unsigned char* start, const unsigned char* p);
  // Steps on from p until the content ends or the scan reaches text + barrier.
  template <bool kIndexed>
  Step ScanOn(const unsigned char* p, std::size_t barrier);
  // The end of a long scan that stands at p, from what earlier scans found, or remembered for
  // later ones; anchor is its first anchored place, or null when p comes before it.
  template <bool kIndexed>
  const unsigned char* JoinOrRemember(const unsigned char* anchor, const unsigned char* p);

  const unsigned char* text_ = nullptr;  // null: nothing is remembered
  const CharBlocks* blocks_;
  const StopIndex* stops_ = nullptr;
  std::size_t floor_ = 0;
  Spans content_spans_;
  Spans digit_spans_;
  // A long scan that began where no earlier scan could be joined (after a backslash or a
  // lead-byte value), and its end: steps that start there again take it.
  const unsigned char* unanchored_start_ = nullptr;
  const unsigned char* unanchored_end_ = nullptr;
  std::uint64_t steps_ = 0;
};

// Steps that the tokenizer's scans of parameters and digits took in the calling thread, over
// all its parses so far: a measure of work that tests compare with the length of the input.
std::uint64_t ScanStepsOfThisThread();
void AddScanStepsOfThisThread(std::uint64_t steps);

}  // namespace ssparser_detail
