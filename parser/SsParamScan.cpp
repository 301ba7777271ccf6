/*
 * Finds where long stretches of parameter content and long digit runs end, and keeps the answers
 * so that later scans need not cross the same bytes again. The inline ContentEnd of the header
 * tries the latest hint and a few steps itself; RememberedContentEnd searches the stored spans,
 * and LongContentEnd takes over a scan that ran long, joining a stored span or adding one through
 * JoinOrRemember. Digits keeps spans of its own in the same way. One floor, below which entries
 * are dropped, serves all the span lists.
 */
#include "SsParamScan.h"

#include <algorithm>

#include "SsChars.h"

namespace ssp::engine_detail {

namespace {

using Byte = unsigned char;

thread_local std::uint64_t t_scan_steps = 0;

}  // namespace

std::uint64_t ScanStepsOfThisThread() { return t_scan_steps; }
void AddScanStepsOfThisThread(std::uint64_t steps) { t_scan_steps += steps; }

ParamScan::ParamScan(const unsigned char* text)
    : text_(text), remember_(false), chars_(&CurrentChars()) {}

// An index that is not built counts as none, so scans fall back to the character table.
// index_after_open_ reads stops_, which must therefore stay declared before it.
ParamScan::ParamScan(const unsigned char* text, const CharTable& chars, const StopIndex* stops)
    : text_(text),
      chars_(&chars),
      stops_(stops != nullptr && stops->Built() ? stops : nullptr),
      index_after_open_(stops_ != nullptr && !chars.IsLead('[')) {}

std::size_t ParamScan::RememberedContentEnd(std::size_t at, bool indexed) {
  // From an unanchored place characters may divide differently than in a span around it, so only a
  // scan from the very same start can answer.
  if (!IsAnchored(at, indexed)) return UnanchoredEnd(at);
  // The latest hint was asked inline by ContentEnd; the one before it is asked here.
  if (const Span older = hints_[1]; at >= older.begin && at <= older.end) {
    Hint(older);
    return older.end;
  }
  const std::size_t i = content_spans_.FirstFrom(at, floor_);
  // Spans are ordered by end, so this is the first one ending at or after the place; if it begins
  // later, no span holds the place.
  if (i == kNoPlace || content_spans_[i].begin > at) return kNoPlace;
  Hint(content_spans_[i]);
  return content_spans_[i].end;
}

std::size_t ParamScan::UnanchoredEnd(std::size_t start) {
  const std::size_t i = unanchored_.FirstFrom(start, floor_);
  return i != kNoPlace && unanchored_[i].begin == start ? unanchored_[i].end : kNoPlace;
}

void ParamScan::Hint(const Span& span) {
  // A span that answers twice running must not fill both slots, or the older hint would be lost.
  if (hints_[0].begin != span.begin || hints_[0].end != span.end) hints_[1] = hints_[0];
  hints_[0] = span;
}

template <bool kIndexed>
std::size_t ParamScan::LongContentEnd(std::size_t start, Step at) {
  if (!remember_) return at.done ? at.at : ScanOn<kIndexed>(at.at, kNoPlace).at;
  std::size_t end = 0;
  if (IsAnchored<kIndexed>(start)) {
    end = JoinOrRemember<kIndexed>(start, at);
  } else {
    // Until the scan stands at an anchored place, it cannot tell whether it joins another. Its
    // steps to the next stop may have passed one, which is looked for a character at a time.
    const Step anchor = StepToAnchor<kIndexed>(start);
    if (anchor.done)
      end = anchor.at;
    else
      end = JoinOrRemember<kIndexed>(anchor.at, anchor.at <= at.at ? at : anchor);
    // Keyed by the exact start, because the stretch before the first anchored place holds for this
    // start alone.
    unanchored_.Insert(unanchored_.FirstFrom(start, floor_), start, end);
  }
  // One past the end, since a scan starting on the end itself is answered too.
  remembered_until_ = std::max(remembered_until_, end + 1);
  return end;
}

template <bool kIndexed>
ParamScan::Step ParamScan::ScanOn(std::size_t q, std::size_t barrier) {
  std::uint64_t n = 0;
  Step step{q, false};
  // At least one step is taken; with kNoPlace as barrier only the end of the content stops the
  // loop.
  do {
    ++n;
    step = StepContent<kIndexed>(step.at);
  } while (!step.done && step.at < barrier);
  steps_ += n + (step.at - q);
  return step;
}

template <bool kIndexed>
ParamScan::Step ParamScan::StepToAnchor(std::size_t q) {
  const std::size_t from = q;
  std::uint64_t n = 0;
  Step step{q, false};
  do {
    ++n;
    // Single characters, not jumps to the next stop, which could pass over an anchored place
    // unnoticed.
    step = chars_->StepContent(ZeroEndedText{text_}, step.at);
  } while (!step.done && !IsAnchored<kIndexed>(step.at));
  steps_ += n + (step.at - from);
  return step;
}

template <bool kIndexed>
std::size_t ParamScan::JoinOrRemember(std::size_t anchor, Step at) {
  // A span that holds the anchor, or one that the scan from the anchor has entered.
  const std::size_t next = content_spans_.FirstFrom(anchor, floor_);
  // With a span [500, 9000], a scan anchored at 10 that stands at 600 has entered it: the span
  // grows to [10, 9000] and 9000 is the answer.
  if (next != kNoPlace && content_spans_[next].begin <= at.at) {
    Span& span = content_spans_[next];
    span.begin = std::min(span.begin, anchor);
    Hint(span);
    return span.end;
  }
  // On to the end, or into the next span, whose first place the scan then passes.
  const std::size_t barrier = next == kNoPlace ? kNoPlace : content_spans_[next].begin;
  const Step step = at.done ? at : ScanOn<kIndexed>(at.at, barrier);
  if (step.at >= barrier) {
    Span& span = content_spans_[next];
    span.begin = anchor;
    Hint(span);
    return span.end;
  }
  Hint({anchor, step.at});
  // The scan ended before the next span begins, so inserting in front of it keeps the order and
  // leaves no overlap.
  content_spans_.Insert(next, anchor, step.at);
  return step.at;
}

// The header's inline code calls both forms from other source files, while the body is defined
// only here.
template std::size_t ParamScan::LongContentEnd<false>(std::size_t, Step);
template std::size_t ParamScan::LongContentEnd<true>(std::size_t, Step);

std::size_t ParamScan::Digits(const Byte* s) {
  const std::size_t at = Offset(s);
  if (at < digits_until_) [[unlikely]] {
    const std::size_t i = digit_spans_.FirstFrom(at, floor_);
    // In a span [100, 400] a scan from 399 gets 1 and one from 400 gets 0, as the end is the first
    // non-digit.
    if (i != kNoPlace && digit_spans_[i].begin <= at) return digit_spans_[i].end - at;
  }
  const Byte* p = s;
  for (unsigned n = 0; n < kShortDigits; ++n, ++p)
    if (!chars_->IsDigit(*p)) return static_cast<std::size_t>(p - s);
  steps_ += kShortDigits;
  const Byte* const long_start = p;
  auto ends_at = [&](Span span) {
    steps_ += static_cast<std::uint64_t>(p - long_start);
    digits_until_ = std::max(digits_until_, span.end + 1);
    return span.end - at;
  };
  if (!remember_) {
    while (chars_->IsDigit(*p)) ++p;
    steps_ += static_cast<std::uint64_t>(p - long_start);
    return static_cast<std::size_t>(p - s);
  }
  // Any place in a run of digits ends where the run ends.
  const std::size_t next = digit_spans_.FirstFrom(Offset(p), floor_);
  if (next != kNoPlace && digit_spans_[next].begin <= Offset(p)) {
    Span& span = digit_spans_[next];
    span.begin = std::min(span.begin, at);
    return ends_at(span);
  }
  const std::size_t barrier = next == kNoPlace ? kNoPlace : digit_spans_[next].begin;
  while (chars_->IsDigit(*p)) {
    ++p;
    // Equality is enough: p starts before the barrier and moves one byte at a time.
    if (Offset(p) == barrier) {
      Span& span = digit_spans_[next];
      span.begin = at;
      return ends_at(span);
    }
  }
  digit_spans_.Insert(next, at, Offset(p));
  return ends_at({at, Offset(p)});
}

template <std::size_t ParamScan::Span::*kKey>
std::size_t ParamScan::Spans<kKey>::FirstFrom(std::size_t key, std::size_t floor) {
  while (head_ < spans_.size() && spans_[head_].*kKey < floor) ++head_;
  // Dropped spans are erased only once they are at least 64 and half of the list, which keeps the
  // moving cheap. Erasing shifts the indexes, so one from an earlier call must not be used after
  // this.
  if (head_ >= 64 && head_ * 2 >= spans_.size()) {
    spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  const auto it =
      std::lower_bound(spans_.begin() + static_cast<std::ptrdiff_t>(head_), spans_.end(), key,
                       [](const Span& span, std::size_t k) { return span.*kKey < k; });
  return it == spans_.end() ? kNoPlace : static_cast<std::size_t>(it - spans_.begin());
}

template <std::size_t ParamScan::Span::*kKey>
void ParamScan::Spans<kKey>::Insert(std::size_t next, std::size_t begin, std::size_t end) {
  const auto at =
      next == kNoPlace ? spans_.end() : spans_.begin() + static_cast<std::ptrdiff_t>(next);
  spans_.insert(at, Span{begin, end});
}

}  // namespace ssp::engine_detail
