// What a parser object keeps of its last parse, behind its public interface: the input, which
// the elements point into (or into a copy of it), the texts that differ from the input's bytes,
// the hook's Extra texts, and the pattern indexes. Only the engine's own sources include this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SsChars.h"
#include "SsParser.h"
#include "SsPatternIndex.h"

namespace ssp::engine_detail {

// One element in 12 bytes: where it begins in the input, its length, and a word with its kind,
// whether its text is rewritten, and a reference. Its text is a range of the bytes the parse read
// (text): from pos, or for a text run that begins with an escape's backslash left out, from the
// byte after pos. A rewritten text run's bytes differ from the input's and are in rewritten, from
// the offset that the reference picks in rewritten_starts. A tag's, meta word's or error's
// reference is the index + 1 of its Extra (0 for none); a text run has none.
struct Element {
  static constexpr unsigned kRefShift = 3;
  static constexpr std::uint32_t kMaxRefs = (std::uint32_t{1} << (32 - kRefShift)) - 1;
  static constexpr std::uint32_t kRewritten = 4;
  static constexpr std::uint32_t kTypeMask = 3;

  std::int32_t pos;
  std::uint32_t length;
  std::uint32_t traits;

  static constexpr Element Marked(std::int32_t pos, std::uint32_t length, TSsMarkUpType type,
                                  std::uint32_t extra) {
    return {pos, length, static_cast<std::uint32_t>(type) | extra << kRefShift};
  }
  // skip: 1 when the text begins after pos (an escape's backslash that it leaves out), else 0.
  static constexpr Element Text(std::int32_t pos, std::uint32_t length, std::uint32_t skip) {
    return {pos, length, std::uint32_t{mtString} | skip << kRefShift};
  }
  static constexpr Element RewrittenText(std::int32_t pos, std::uint32_t length,
                                         std::uint32_t start_index) {
    return {pos, length, std::uint32_t{mtString} | kRewritten | start_index << kRefShift};
  }

  TSsMarkUpType type() const { return static_cast<TSsMarkUpType>(traits & kTypeMask); }
  bool rewritten() const { return (traits & kRewritten) != 0; }
  std::uint32_t ref() const { return traits >> kRefShift; }
  std::uint32_t extra() const { return type() == mtString ? 0 : ref(); }
  // Bytes between pos and a text that is not rewritten.
  std::uint32_t skip() const {
    return (traits & (kTypeMask | std::uint32_t{1} << kRefShift)) ==
           (mtString | std::uint32_t{1} << kRefShift);
  }
};
static_assert(sizeof(Element) == 12);

// The elements, in a buffer that the tokenizer fills through a pointer of its own. Slots past
// the end are left unset, so a large buffer costs no pages until it is written.
class ElementBuffer {
 public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  const Element& operator[](std::size_t i) const { return data_[i]; }
  Element* data() { return data_.get(); }
  void clear() { size_ = 0; }
  // n is at most capacity(); the first n slots must have been written.
  void SetSize(std::size_t n) { size_ = n; }
  // Room for capacity elements, keeping the first filled ones.
  void Reserve(std::size_t filled, std::size_t capacity) {
    if (capacity <= capacity_) return;
    // Left uninitialized: the filled slots are copied in and the rest are written before use.
    std::unique_ptr<Element[]> data(new Element[capacity]);
    if (filled > 0) std::memcpy(data.get(), data_.get(), filled * sizeof(Element));
    data_ = std::move(data);
    capacity_ = capacity;
  }

 private:
  std::unique_ptr<Element[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct ParserState {
  explicit ParserState(const TSsLeadBytes& lead_bytes) : chars(lead_bytes) {}

  // The parser's Lead-byte set as a character table, and a count of its changes, which the
  // pattern indexes are made for.
  CharTable chars;
  std::uint64_t chars_version = 0;
  ElementBuffer elements;
  // InputString. While a parse reads it in place (but not while its hook runs), zero bytes
  // follow it.
  std::string input;
  // A padded copy of the input, for an input without room after it; kept for the next parse.
  std::string copy;
  const char* text = nullptr;  // the bytes the last parse read: input's or copy's
  std::string rewritten;       // texts of runs with collapsed escapes or widened percent signs
  std::vector<std::uint32_t> rewritten_starts;  // where each rewritten text begins in rewritten
  std::vector<std::string> extras;
  // Counts parses and ClearMarkUps calls, so that a parse sees when a hook started another.
  std::uint64_t parse_generation = 0;
  // Made at the first parse, so that a parser that never parses stays small.
  std::unique_ptr<PatternIndex> tag_index;
  std::unique_ptr<PatternIndex> meta_index;

  std::string_view TextOf(const Element& e) const {
    if (e.rewritten()) return {rewritten.data() + rewritten_starts[e.ref()], e.length};
    return {text + e.pos + e.skip(), e.length};
  }
};

}  // namespace ssp::engine_detail
