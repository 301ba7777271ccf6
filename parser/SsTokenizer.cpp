// The tokenizer: one forward pass over the input with zero bytes after it, which let every step
// that ends one byte past the input land on a zero byte and stop, and let a pattern line's prefix
// be read as words anywhere. Where the processor can classify blocks, the ends of plain text and
// of parameters are indexed for the whole input before the pass.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "SsChars.h"
#include "SsParamScan.h"
#include "SsParser.h"
#include "SsParserState.h"
#include "SsParserStrings.h"
#include "SsPatternIndex.h"
#include "SsStopIndex.h"
#include "escapes.h"

namespace {

using Byte = unsigned char;
using ssp::engine_detail::CharTable;
using ssp::engine_detail::Element;
using ssp::engine_detail::ElementBuffer;
using ssp::engine_detail::FreshIndex;
using ssp::engine_detail::kNoPlace;
using ssp::engine_detail::MatchMetaLines;
using ssp::engine_detail::MatchTagLines;
using ssp::engine_detail::PatternIndex;

// Zero bytes after the input while it is parsed, for the stop index and for reading a pattern
// line's prefix words anywhere in it.
constexpr std::size_t kPadding = TSsParser::kRoomAfterInput;
static_assert(kPadding >= ssp::engine_detail::StopIndex::kPadding);
static_assert(kPadding >= 1 + ssp::engine_detail::kPrefixWords);

}  // namespace

// The state of one parse. It reads the parser state's input in place, with its padding, or a
// padded copy of it, and element texts point into what it reads, so an element costs no copy of
// its bytes unless its text differs from the input's.
//
// The pending text, the plain text since the last element, is the bytes from text_begin_ up to
// the scan position while it is a range of the input. Once rewritten bytes or a skipped
// zero byte break that, its first part is at the end of the state's rewritten, and the bytes from
// text_begin_ up to the scan position follow it; they are copied when the text ends or breaks
// again.
class TSsParser::Scan {
 public:
  explicit Scan(TSsParser& parser)
      : parser_(parser),
        state_(*parser.state_),
        chars_(state_.chars),
        chars_version_(state_.chars_version),
        params_(nullptr),
        generation_(++state_.parse_generation) {
    size_ = state_.input.size();
    padded_ = PaddedText();
    try {
      stops_ = ssp::engine_detail::StopIndex(padded_, size_, chars_);
      params_ = ssp::engine_detail::ParamScan(padded_, chars_, &stops_);
      ReserveElements();
    } catch (...) {
      TrimInput();  // no destructor runs for a scan that was not made
      throw;
    }
  }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // The elements written so far stand, also when a pattern error ends the parse; a parse that
  // a hook started in its place has its own.
  ~Scan() {
    if (!superseded_) {
      state_.elements.SetSize(Written());
      TrimInput();
    }
    ssp::engine_detail::AddScanStepsOfThisThread(params_.StepCount());
  }

  void Run() { Flush(parser_.on_parse_ ? StepLoop<true>() : StepLoop<false>()); }

 private:
  // A step writes at most two elements (the pending text and its own), the end one more.
  static constexpr std::size_t kRoomPerStep = 3;

  // Room for an element every four bytes, so that a large parse does not copy its list while it
  // grows; pages that stay unused cost nothing. Only where the address space is large.
  void ReserveElements() {
    ElementBuffer& elements = state_.elements;
    std::size_t wanted = 64;
    if constexpr (sizeof(void*) >= 8) wanted += size_ / 4;
    try {
      elements.Reserve(0, wanted);
    } catch (const std::bad_alloc&) {
      elements.Reserve(0, 64);
    }
    SetCursor(0);
  }

  void GrowElements() {
    const std::size_t filled = Written();
    state_.elements.Reserve(filled, state_.elements.capacity() * 2);
    SetCursor(filled);
  }

  void SetCursor(std::size_t filled) {
    first_ = state_.elements.data();
    out_ = first_ + filled;
    room_end_ = first_ + (state_.elements.capacity() - kRoomPerStep);
  }

  std::size_t Written() const { return static_cast<std::size_t>(out_ - first_); }

  // The bytes the scan reads, followed by kPadding zero bytes: the input itself where its
  // capacity leaves room for them, else a copy in a buffer that later parses reuse.
  const Byte* PaddedText() {
    std::string& input = state_.input;
    in_place_ = input.capacity() - size_ >= kPadding;
    if (in_place_) {
      state_.copy = std::string();
      PadInput();
      state_.text = input.data();
    } else {
      state_.copy.reserve(size_ + kPadding);
      state_.copy.assign(input).append(kPadding, '\0');
      state_.text = state_.copy.data();
    }
    return reinterpret_cast<const Byte*>(state_.text);
  }

  // Zero bytes after the input while the scan reads it in place, and never else.
  void PadInput() {
    if (in_place_) state_.input.append(kPadding, '\0');
  }
  void TrimInput() {
    if (in_place_) state_.input.resize(size_);
  }

  // The step loop, up to the zero byte where the scan ends. Without a hook the pattern lists
  // cannot change under it, so their indexes are looked up once, and a tag or meta step only
  // matches. The scan position is passed from step to step, not kept in the scan, so that it
  // stays in a register.
  template <bool kHooked>
  std::size_t StepLoop() {
    PatternIndex* const tags = kHooked ? nullptr : &TagIndex();
    PatternIndex* const metas = kHooked ? nullptr : &MetaIndex();
    std::size_t at = 0;
    while (true) {
      if (out_ > room_end_) [[unlikely]]
        GrowElements();
      at = PlainRunEnd(at);
      const Byte c = padded_[at];
      if (c == '\\') {
        if (ssp::language::IsEscapePair(c, padded_[at + 1]))
          at = EscapePair(at);
        else
          at = TagStep<kHooked>(tags, at);
      } else if (c == '%') {
        at = MetaStep<kHooked>(metas, at);
      } else if (c == 0) {
        return at;
      } else {
        at = SkipZeroAfterLead(at);
      }
    }
  }

  // The step functions take the scan position and give the next one.

  // A plain run ended at a lead byte before a zero byte: the lead byte is kept alone and the
  // zero byte skipped.
  std::size_t SkipZeroAfterLead(std::size_t at) {
    CopyPending(at + 1);
    text_begin_ = at + 2;
    return at + 2;
  }

  // From p, a character start, the first backslash, percent sign or zero byte, or lead byte
  // before a zero byte.
  std::size_t PlainRunEnd(std::size_t p) const {
    if (stops_.Built() && !stops_.IsSecondByte(p)) [[likely]]
      return stops_.NextPlainStop(p);
    return chars_.NextStop(padded_, p, CharTable::kEndsPlain);
  }

  std::size_t EscapePair(std::size_t at) {
    // Without LeaveEscape only the escaped byte (a backslash or a percent sign) is kept. When it
    // begins the text, the text's position stays at the backslash.
    if (!parser_.leave_escape_) {
      if (text_begin_ != at) CopyPending(at);
      text_begin_ = at + 1;
    }
    return at + 2;
  }

  // A tag or meta step asks its sources in turn, the hook first when one is set, then the
  // pattern lines; each answers with a claim: how many bytes from the backslash or percent sign
  // make the element, and of what kind.
  struct Claim {
    std::size_t length = 0;  // 0: no claim
    TSsMarkUpType kind = mtTag;
    bool hooked = false;  // a hook's length may run past a zero byte or the end; a match never
  };
  // The hook's Extra, kept only where a hook may be called.
  struct NoExtra {};
  template <bool kHooked>
  using ExtraText = std::conditional_t<kHooked, std::string, NoExtra>;

  // At a backslash: the element of the hook or of the first tag line that matches, or else an
  // error tag of the backslash and the character after it. tags is the index without a hook.
  template <bool kHooked>
  [[gnu::always_inline]] std::size_t TagStep(PatternIndex* tags, std::size_t at) {
    ExtraText<kHooked> extra;
    Claim claim;
    if constexpr (kHooked) claim = HookClaim(at, extra, false);
    if (claim.length == 0) claim = TagLineClaim(kHooked ? TagIndex() : *tags, at);
    Flush(at);
    if (claim.length == 0) return UnmatchedTag(at);  // a hook's Extra is dropped with it
    return AddClaimed(at, claim, extra);
  }

  // At a percent sign: the meta character of the hook or of the first meta line that matches,
  // or else the percent sign stays in the text.
  template <bool kHooked>
  [[gnu::always_inline]] std::size_t MetaStep(PatternIndex* metas, std::size_t at) {
    ExtraText<kHooked> extra;
    Claim claim;
    if constexpr (kHooked) claim = HookClaim(at, extra, true);
    if (claim.length == 0) claim = MetaLineClaim(kHooked ? MetaIndex() : *metas, at);
    if (claim.length == 0) return KeepPercentSign(at);
    Flush(at);
    return AddClaimed(at, claim, extra);
  }

  // What the hook claims at a tag step or (meta) a meta step; no claim when it declines. The
  // percent sign alone is never a meta character, so a length of 1 there declines too.
  Claim HookClaim(std::size_t at, std::string& extra, bool meta) {
    std::int32_t len = 0;
    if (!CallHook(at, len, extra)) return {};
    if (meta) {
      if (mark_type_ != mtMetaChar) ThrowWrongType();
      if (len == 1) return {};
    } else if (mark_type_ != mtTag && mark_type_ != mtError) {
      ThrowWrongType();
    }
    return {static_cast<std::size_t>(len), mark_type_, true};
  }

  [[gnu::always_inline]] Claim TagLineClaim(PatternIndex& tags, std::size_t at) {
    bool error = false;
    const std::int32_t len = MatchTagLines(tags, padded_, at, params_, error);
    if (len <= 0) return {};
    return {static_cast<std::size_t>(len), error ? mtError : mtTag, false};
  }

  // A meta line matches after the percent sign, which the element includes.
  [[gnu::always_inline]] Claim MetaLineClaim(PatternIndex& metas, std::size_t at) {
    const std::int32_t len = MatchMetaLines(metas, padded_, at, params_);
    if (len <= 0) return {};
    return {std::size_t{1} + static_cast<std::size_t>(len), mtMetaChar, false};
  }

  template <typename Extra>
  [[gnu::always_inline]] std::size_t AddClaimed(std::size_t at, const Claim& claim, Extra& extra) {
    if (!claim.hooked) {
      AddElement(at, claim.kind, claim.length, KeepExtra(extra));
      return StartText(at + claim.length);
    }
    AddElement(at, claim.kind, InputLength(at, claim.length), KeepExtra(extra));
    return StartText(Advance(at, static_cast<std::int64_t>(claim.length)));
  }

  // Nothing accepted the sequence: the backslash and the character after it are an error tag,
  // its text ending before a zero byte. A lead byte there takes the byte after it whatever it
  // is: a zero byte then goes into no element, and the scan goes on after it.
  std::size_t UnmatchedTag(std::size_t at) {
    const Byte next = padded_[at + 1];
    const std::size_t step = chars_.IsLead(next) ? 3 : 2;
    AddElement(at, mtError, InputLength(at, step), 0);
    return StartText(at + step);
  }

  // A percent sign that begins no meta character stays in the text, or is written as "\%".
  std::size_t KeepPercentSign(std::size_t at) {
    if (parser_.escape_invalid_meta_) {
      CopyPending(at);
      state_.rewritten.append(ssp::language::kEscapedPercent);
      text_begin_ = at + 1;
    }
    return at + 1;
  }

  // The pattern indexes, made anew where the lists or the lead bytes changed.
  PatternIndex& TagIndex() {
    if (tag_index_ == nullptr)
      tag_index_ =
          &FreshIndex(state_.tag_index, parser_.tag_pattern_, true, chars_, chars_version_);
    return *tag_index_;
  }
  PatternIndex& MetaIndex() {
    if (meta_index_ == nullptr)
      meta_index_ =
          &FreshIndex(state_.meta_index, parser_.meta_pattern_, false, chars_, chars_version_);
    return *meta_index_;
  }

  // Asks the hook, if one is set; true when it claimed bytes (len > 0).
  bool CallHook(std::size_t at, std::int32_t& len, std::string& extra) {
    if (!parser_.on_parse_) return false;
    const std::string_view script(reinterpret_cast<const char*>(padded_ + at), SegmentEnd(at) - at);
    state_.elements.SetSize(Written());  // the hook may read the elements made so far
    TrimInput();                         // and InputString
    parser_.on_parse_(&parser_, script, len, mark_type_, extra);
    // A hook that wrote InputString started a new parse, whose elements now stand, and this
    // one's input is gone; a hook that cleared the elements ended this parse.
    if (state_.parse_generation != generation_) {
      superseded_ = true;
      throw Superseded{};
    }
    PadInput();  // within the capacity it had: the bytes stay where they were
    // The hook may have changed the lists: look at the indexes again. A Lead-byte set it gave
    // the parser holds from the next parse on.
    tag_index_ = meta_index_ = nullptr;
    return len > 0;
  }

  [[noreturn]] static void ThrowWrongType() {
    throw ESsParserError(ssp::classlib::LoadResString(ssp::engine_strings::kWrongElementType));
  }

  // Offset of the first zero byte at or after at.
  std::size_t SegmentEnd(std::size_t at) {
    if (segment_end_ == kNoPlace || segment_end_ < at)
      segment_end_ = static_cast<std::size_t>(
          static_cast<const Byte*>(std::memchr(padded_ + at, 0, size_ + 2 - at)) - padded_);
    return segment_end_;
  }

  // Up to len bytes from at, ending before the next zero byte. Matches never run past a zero
  // byte, so only a hook's length needs the search.
  std::size_t InputLength(std::size_t at, std::size_t len) {
    for (std::size_t i = 0; i < len && i < 3; ++i)
      if (padded_[at + i] == 0) return i;
    if (len <= 3) return len;
    const std::size_t available = SegmentEnd(at) - at;
    return len < available ? len : available;
  }

  // The position past an element of len bytes at at; one that reaches past the input ends the
  // scan.
  std::size_t Advance(std::size_t at, std::int64_t len) const {
    const std::size_t remaining = size_ - at;
    return static_cast<std::uint64_t>(len) < remaining ? at + static_cast<std::size_t>(len) : size_;
  }

  // Moves a hook's Extra into the list; its index + 1 there, or 0 when it is empty.
  static std::uint32_t KeepExtra(NoExtra) { return 0; }
  std::uint32_t KeepExtra(std::string& extra) {
    if (extra.empty()) return 0;
    // An element keeps the index in 29 bits: more Extra texts than that (each a hook call and a
    // string, over 17 GB of them) the parser has no room for.
    if (state_.extras.size() >= Element::kMaxRefs) throw std::bad_alloc();
    state_.extras.push_back(std::move(extra));
    return static_cast<std::uint32_t>(state_.extras.size());
  }

  // Where a rewritten text begins in the state's rewritten bytes, kept in its list; its index.
  std::uint32_t KeepRewrittenStart(std::uint32_t begin) {
    // An element keeps the index in 29 bits, as it does an Extra's.
    if (state_.rewritten_starts.size() > Element::kMaxRefs) throw std::bad_alloc();
    state_.rewritten_starts.push_back(begin);
    return static_cast<std::uint32_t>(state_.rewritten_starts.size() - 1);
  }

  void AddElement(std::size_t at, TSsMarkUpType type, std::size_t length,
                  std::uint32_t extra_index) {
    *out_++ = Element::Marked(static_cast<std::int32_t>(at), static_cast<std::uint32_t>(length),
                              type, extra_index);
  }

  // After an element the pending text is empty and begins at the next position, at.
  std::size_t StartText(std::size_t at) {
    text_begin_ = pending_pos_ = at;
    return at;
  }

  // Copies the pending text's bytes from text_begin_ up to `to` to the end of rewritten_, where
  // the text goes on from then on; the caller moves text_begin_ past what it took.
  void CopyPending(std::size_t to) {
    if (!rewritten_) {
      rewritten_begin_ = state_.rewritten.size();
      rewritten_ = true;
    }
    state_.rewritten.append(reinterpret_cast<const char*>(padded_ + text_begin_), to - text_begin_);
  }

  // Ends the pending text, which reaches up to at, as a text element. Its record is written in
  // any case and kept only when the text is not empty, without a branch that the input decides.
  void Flush(std::size_t at) {
    if (rewritten_) return FlushRewritten(at);
    const std::size_t length = at - text_begin_;
    *out_ =
        Element::Text(static_cast<std::int32_t>(pending_pos_), static_cast<std::uint32_t>(length),
                      text_begin_ != pending_pos_ ? 1u : 0u);
    out_ += length != 0;
  }

  // A rewritten text is never empty: it got at least the bytes that made it one. Out of line,
  // so that the common Flush stays small enough to be inlined into the steps.
  [[gnu::noinline]] void FlushRewritten(std::size_t at) {
    CopyPending(at);
    const auto begin = static_cast<std::uint32_t>(rewritten_begin_);
    const auto end = static_cast<std::uint32_t>(state_.rewritten.size());
    *out_++ = Element::RewrittenText(static_cast<std::int32_t>(pending_pos_), end - begin,
                                     KeepRewrittenStart(begin));
    rewritten_ = false;
  }

  TSsParser& parser_;
  ssp::engine_detail::ParserState& state_;
  // The parser's Lead-byte set as the parse began, which it keeps to its end (a hook may give
  // the parser another for later parses), and the count of its changes that it was made at.
  const CharTable chars_;
  const std::uint64_t chars_version_;
  ssp::engine_detail::StopIndex stops_;   // of the padded input, with chars_
  ssp::engine_detail::ParamScan params_;  // parameters and digits, over the padded input
  const std::uint64_t generation_;
  bool superseded_ = false;
  const Byte* padded_ = nullptr;
  bool in_place_ = false;
  std::size_t size_ = 0;
  std::size_t segment_end_ = kNoPlace;
  TSsMarkUpType mark_type_ = mtTag;  // kept from one hook call to the next, for the whole parse
  // The pattern indexes, looked up at the first step that needs them and after each hook call.
  PatternIndex* tag_index_ = nullptr;
  PatternIndex* meta_index_ = nullptr;
  // Where the next element is written, and the last place where a step still has room.
  Element* first_ = nullptr;
  Element* out_ = nullptr;
  Element* room_end_ = nullptr;
  std::size_t text_begin_ = 0;   // the pending text's first byte, while it is not rewritten
  std::size_t pending_pos_ = 0;  // the input offset of the bytes that gave the pending text
  bool rewritten_ = false;
  std::size_t rewritten_begin_ = 0;
};

void TSsParser::Parse() {
  ClearMarkUps();
  if (state_->input.size() > kMaxInputLength)
    throw ESsParserError(ssp::classlib::LoadResString(ssp::engine_strings::kInputTooLong));
  try {
    Scan(*this).Run();
  } catch (const Superseded&) {
  }
}
