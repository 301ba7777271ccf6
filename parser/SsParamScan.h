// Scans that may run far ahead of the step that starts them: the content of a bracketed
// parameter ("%b", "%c") and a run of digits ("%D"). A step that fails takes only a few bytes,
// so the next step may start the same scan again over the same bytes; on an unclosed "[" after
// every tag that would cost the input's length at every step. A scan that runs long therefore
// remembers where it ended, and a later scan that reaches those bytes takes the answer instead
// of scanning them again: every byte is scanned at most once by the long part of any scan.
//
// A scan runs long when it takes more than a few steps to the next stop, or passes more than a
// few hundred bytes: a meta step's scan finds no stop at the percent signs, so after an unclosed
// "[" each meta step would pass the rest of the input in a single step.
//
// Why an answer can be shared: inside a parameter a backslash escapes the next character and a
// lead byte takes the byte after it, so where a character begins depends on where the scan
// began. But a place whose byte before is neither a backslash nor a lead-byte value is a
// character start for every scan that passes it (such a byte always ends the character it
// belongs to), so all scans that pass such an anchored place go on alike and end alike. Scans
// that start at a character start of the stop index's walk from the text's first byte keep to
// its characters, so among them a place is anchored unless the character before it is a
// backslash. Digit runs have no such state: every digit run ends at its first non-digit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SsChars.h"
#include "SsStopIndex.h"

namespace ssp::engine_detail {

// No place: no span, no end known.
inline constexpr std::size_t kNoPlace = ~std::size_t{0};

// Scans of one text that ends at a zero byte. The tokenizer's padded input has a stop index;
// other texts are stepped through with the character table.
class ParamScan {
 public:
  // Steps a scan takes before it consults what earlier scans found: short scans, the usual
  // ones, cost nothing more than their own steps.
  static constexpr unsigned kShortScan = 4;
  static constexpr std::size_t kShortReach = 256;  // bytes that a short scan may pass
  static constexpr unsigned kShortDigits = 64;

  // text, read a character at a time with the current character table, may end at its zero
  // byte. Nothing is remembered: one match over a text scans each byte once.
  explicit ParamScan(const unsigned char* text);
  // stops, when built, index text from its first byte with the lead bytes of chars, which
  // must outlive the scan. Long scans are remembered.
  ParamScan(const unsigned char* text, const CharTable& chars, const StopIndex* stops);

  // The character table the scans step with.
  const CharTable& Chars() const { return *chars_; }

  // No later scan starts before text + floor, so what ends before it can be forgotten. Set by
  // the caller before a match; Bracketed also takes it with each call.
  void SetFloor(std::size_t floor) { floor_ = floor; }

  // The end of the parameter content that begins at p: the first "]" that is not escaped, or,
  // when the text ends first, its zero byte.
  const unsigned char* ContentEnd(const unsigned char* p) {
    const std::size_t at = Offset(p);
    return text_ + ContentEnd(at, stops_ != nullptr && !stops_->IsSecondByte(at));
  }

  // Bytes of the whole bracketed parameter "[...]" at s; 0 when s holds none or it is not
  // closed ("%b").
  std::size_t Bracketed(const unsigned char* s) { return Bracketed(Offset(s), floor_); }
  // Bracketed at text + open, for a caller whose later scans all start at text + floor or
  // after it.
  [[gnu::always_inline]] std::size_t Bracketed(std::size_t open, std::size_t floor) {
    if (text_[open] != '[') return 0;
    if (open + 1 < remembered_until_) [[unlikely]]
      floor_ = floor;
    const std::size_t end = ContentEnd(open + 1, index_after_open_);
    return text_[end] == ']' ? end + 1 - open : 0;
  }

  // Bytes of the parameter content at s, up to the first unescaped "]" or the end of the text;
  // 0 when s is "]" ("%c").
  std::size_t Content(const unsigned char* s) {
    return *s == ']' ? 0 : static_cast<std::size_t>(ContentEnd(s) - s);
  }

  // Bytes of the run of ASCII digits at s ("%D").
  std::size_t Digits(const unsigned char* s);

  // The work of the scans of this object that ran long (a short scan takes at most kShortScan
  // steps over at most kShortReach bytes, or kShortDigits digits): their steps to the next stop
  // or to the next character and the bytes those steps passed, or their digits.
  std::uint64_t StepCount() const { return steps_; }

 private:
  // What a long scan found: every scan that passes an anchored place in [begin, end] ends at
  // end (offsets into the text). Spans do not overlap and are kept in order.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  // Spans in the order of one of their ends (kKey), which no two share.
  template <std::size_t Span::*kKey>
  class Spans {
   public:
    // The first span whose key is at least key, or kNoPlace; spans whose key lies before floor
    // are dropped on the way.
    std::size_t FirstFrom(std::size_t key, std::size_t floor);
    Span& operator[](std::size_t i) { return spans_[i]; }
    // Adds [begin, end] before span next (kNoPlace: at the back).
    void Insert(std::size_t next, std::size_t begin, std::size_t end);

   private:
    std::vector<Span> spans_;
    std::size_t head_ = 0;  // the spans before it lie before the floor
  };

  using Step = ContentStep;

  std::size_t Offset(const unsigned char* p) const { return static_cast<std::size_t>(p - text_); }
  // Whether every scan of its kind that passes the byte before at goes on alike at at. For any
  // scan that byte is neither a backslash nor a lead-byte value, so it ends the character it
  // belongs to. For scans on the index's characters (kIndexed) it is no backslash of its own.
  template <bool kIndexed>
  bool IsAnchored(std::size_t at) const {
    const unsigned char before = text_[at - 1];
    if constexpr (kIndexed)
      return before != '\\' || stops_->IsSecondByte(at - 1);
    else
      return before != '\\' && !chars_->IsLead(before);
  }
  bool IsAnchored(std::size_t at, bool indexed) const {
    return indexed ? IsAnchored<true>(at) : IsAnchored<false>(at);
  }

  // From q, a character start inside the content, to the next stop ("]", a backslash, the zero
  // byte, or a lead byte before it) and one step of the content's rule there. With the index,
  // q is also a character start of a walk from the text's first byte.
  template <bool kIndexed>
  [[gnu::always_inline]] Step StepContent(std::size_t q) const {
    if constexpr (kIndexed)
      q = stops_->NextBracketStop(q);
    else
      q = chars_->NextStop(text_, q, CharTable::kEndsContent);
    return chars_->StepContent(ZeroEndedText{text_}, q);
  }

  template <bool kIndexed>
  [[gnu::always_inline]] std::size_t ContentEndIn(std::size_t q) {
    const std::size_t start = q;
    for (unsigned n = 0; n < kShortScan; ++n) {
      const Step step = StepContent<kIndexed>(q);
      if (step.done) {
        if (step.at - start <= kShortReach) [[likely]]
          return step.at;  // short scans are bounded and left uncounted
        steps_ += n + 1 + (step.at - start);
        return LongContentEnd<kIndexed>(start, {step.at, true});
      }
      q = step.at;
    }
    steps_ += kShortScan + (q - start);
    return LongContentEnd<kIndexed>(start, {q, false});
  }
  // The end of the content from at; indexed tells whether at begins a character of the
  // index's walk.
  [[gnu::always_inline]] std::size_t ContentEnd(std::size_t at, bool indexed) {
    // A step that fails leaves the next one to start the same scan again, which what the
    // first one found answers at once.
    if (at < remembered_until_) [[unlikely]] {
      // Where steps repeat, the span that answered last answers again.
      if (at >= hints_[0].begin && at <= hints_[0].end && IsAnchored(at, indexed))
        return hints_[0].end;
      if (const std::size_t end = RememberedContentEnd(at, indexed); end != kNoPlace) return end;
    }
    return indexed ? ContentEndIn<true>(at) : ContentEndIn<false>(at);
  }
  // The end that an earlier long scan found for a scan from at, which the latest hint does not
  // hold; kNoPlace when none is known.
  std::size_t RememberedContentEnd(std::size_t at, bool indexed);
  std::size_t UnanchoredEnd(std::size_t start);
  // Keeps span as the latest hint.
  void Hint(const Span& span);
  // The end of a scan from start that ran long, which now stands at (or, done, ended at) at.
  template <bool kIndexed>
  std::size_t LongContentEnd(std::size_t start, Step at);
  // Steps on from q until the content ends or the scan reaches barrier.
  template <bool kIndexed>
  Step ScanOn(std::size_t q, std::size_t barrier);
  // Steps a character at a time from q, the unanchored place where a long scan began, to the
  // scan's first anchored place; where the content ends first, its end, done.
  template <bool kIndexed>
  Step StepToAnchor(std::size_t q);
  // The end of a long scan that stands at (or, done, ended at) at, from what earlier scans
  // found, or remembered for later ones; anchor, at most at's place, is an anchored place that
  // the scan passed.
  template <bool kIndexed>
  std::size_t JoinOrRemember(std::size_t anchor, Step at);

  const unsigned char* text_;
  bool remember_ = true;
  const CharTable* chars_;
  const StopIndex* stops_ = nullptr;
  // Whether the byte after "[" begins a character of the index's walk: "[" is no lead byte.
  bool index_after_open_ = false;
  std::size_t floor_ = 0;
  Spans<&Span::end> content_spans_;
  Spans<&Span::end> digit_spans_;
  // The span that answered or was found last; a true statement even when it has been dropped.
  static constexpr Span kNoSpan{~std::size_t{0}, 0};
  Span hints_[2] = {kNoSpan, kNoSpan};  // the last two, the latest first
  // Past every end remembered: a scan that starts there needs no look.
  std::size_t remembered_until_ = 0;
  std::size_t digits_until_ = 0;

  // Long scans that began where no earlier scan could be joined (after a backslash or a
  // lead-byte value), as their start and end, in the order of their starts: steps that start
  // there again take the end.
  Spans<&Span::begin> unanchored_;
  std::uint64_t steps_ = 0;
};

// Steps that the tokenizer's long scans of parameters and digits took in the calling thread,
// over all its parses so far: the work that could grow with the rest of the input at every
// step, which tests compare with the length of the input.
std::uint64_t ScanStepsOfThisThread();
void AddScanStepsOfThisThread(std::uint64_t steps);

}  // namespace ssp::engine_detail
