#include "SsParamScan.h"

#include <algorithm>

#include "LeadBytes.h"

namespace ssparser_detail {

namespace {

using Byte = unsigned char;

bool IsDigit(Byte b) { return b >= '0' && b <= '9'; }

// Blocks that are never read, for texts without padding.
const CharBlocks& CharByChar() {
  static const CharBlocks kCharByChar;
  return kCharByChar;
}

thread_local std::uint64_t t_scan_steps = 0;

}  // namespace

std::uint64_t ScanStepsOfThisThread() { return t_scan_steps; }
void AddScanStepsOfThisThread(std::uint64_t steps) { t_scan_steps += steps; }

ParamScan::ParamScan() : blocks_(&CharByChar()) {}

ParamScan::ParamScan(const unsigned char* text, const CharBlocks& blocks, const StopIndex* stops)
    : text_(text), blocks_(&blocks) {
  Reset(blocks, stops);
}

void ParamScan::Reset(const CharBlocks& blocks, const StopIndex* stops) {
  blocks_ = &blocks;
  stops_ = stops != nullptr && stops->Built() ? stops : nullptr;
  content_spans_.Clear();
  digit_spans_.Clear();
  unanchored_start_ = unanchored_end_ = nullptr;
}

template <bool kIndexed>
const Byte* ParamScan::LongContentEnd(const Byte* start, const Byte* p) {
  if (text_ == nullptr) return ScanOn<kIndexed>(p, Spans::kNone).at;
  const bool anchored_start = IsAnchored(start);
  if (!anchored_start && start == unanchored_start_) return unanchored_end_;
  const Byte* const end = JoinOrRemember<kIndexed>(anchored_start ? start : nullptr, p);
  if (!anchored_start) {
    unanchored_start_ = start;
    unanchored_end_ = end;
  }
  return end;
}

template <bool kIndexed>
ParamScan::Step ParamScan::ScanOn(const Byte* p, std::size_t barrier) {
  std::uint64_t n = 0;
  Step step{p, false};
  do {
    ++n;
    step = StepContent<kIndexed>(step.at);
  } while (!step.done && (barrier == Spans::kNone || Offset(step.at) < barrier));
  steps_ += n;
  return step;
}

template <bool kIndexed>
const Byte* ParamScan::JoinOrRemember(const Byte* anchor, const Byte* p) {
  // Until the scan stands at an anchored place, it cannot tell whether it joins another.
  if (anchor == nullptr) {
    while (!IsAnchored(p)) {
      const Step step = ScanOn<kIndexed>(p, Offset(p) + 1);
      if (step.done) return step.at;
      p = step.at;
    }
    anchor = p;
  }
  // A span that holds the anchor, or one that the scan from the anchor has entered.
  const std::size_t next = content_spans_.FirstEndingFrom(Offset(anchor), floor_);
  if (next != Spans::kNone && content_spans_[next].begin <= Offset(p)) {
    Span& span = content_spans_[next];
    span.begin = std::min(span.begin, Offset(anchor));
    return text_ + span.end;
  }
  // On to the end, or into the next span, whose first place the scan then passes.
  const std::size_t barrier = next == Spans::kNone ? Spans::kNone : content_spans_[next].begin;
  const Step step = ScanOn<kIndexed>(p, barrier);
  if (barrier != Spans::kNone && Offset(step.at) >= barrier) {
    Span& span = content_spans_[next];
    span.begin = Offset(anchor);
    return text_ + span.end;
  }
  content_spans_.Insert(next, Offset(anchor), Offset(step.at));
  return step.at;
}

template const Byte* ParamScan::LongContentEnd<false>(const Byte*, const Byte*);
template const Byte* ParamScan::LongContentEnd<true>(const Byte*, const Byte*);

std::size_t ParamScan::Digits(const Byte* s) {
  const Byte* p = s;
  for (unsigned n = 0; n < kShortDigits; ++n, ++p) {
    if (!IsDigit(*p)) {
      steps_ += n;
      return static_cast<std::size_t>(p - s);
    }
  }
  steps_ += kShortDigits;
  const Byte* const long_start = p;
  auto done = [&](const Byte* end) {
    steps_ += static_cast<std::uint64_t>(p - long_start);
    return static_cast<std::size_t>(end - s);
  };
  if (text_ == nullptr) {
    while (IsDigit(*p)) ++p;
    return done(p);
  }
  // Any place in a run of digits ends where the run ends.
  const std::size_t next = digit_spans_.FirstEndingFrom(Offset(p), floor_);
  if (next != Spans::kNone && digit_spans_[next].begin <= Offset(p)) {
    Span& span = digit_spans_[next];
    span.begin = std::min(span.begin, Offset(s));
    return done(text_ + span.end);
  }
  const std::size_t barrier = next == Spans::kNone ? Spans::kNone : digit_spans_[next].begin;
  while (IsDigit(*p)) {
    ++p;
    if (Offset(p) == barrier) {
      Span& span = digit_spans_[next];
      span.begin = Offset(s);
      return done(text_ + span.end);
    }
  }
  digit_spans_.Insert(next, Offset(s), Offset(p));
  return done(p);
}

std::size_t ParamScan::Spans::FirstEndingFrom(std::size_t p, std::size_t floor) {
  while (head_ < spans_.size() && spans_[head_].end < floor) ++head_;
  if (head_ >= 64 && head_ * 2 >= spans_.size()) {
    spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  const auto it = std::lower_bound(spans_.begin() + static_cast<std::ptrdiff_t>(head_),
                                   spans_.end(), p,
                                   [](const Span& span, std::size_t q) { return span.end < q; });
  return it == spans_.end() ? kNone : static_cast<std::size_t>(it - spans_.begin());
}

void ParamScan::Spans::Insert(std::size_t next, std::size_t begin, std::size_t end) {
  const auto at = next == kNone ? spans_.end() : spans_.begin() + static_cast<std::ptrdiff_t>(next);
  spans_.insert(at, Span{begin, end});
}

}  // namespace ssparser_detail
