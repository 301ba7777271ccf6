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

#include "SsParser.h"
#include "SsPatternIndex.h"

namespace ssparser_detail {

// One element in 16 bytes: its text is a range of the bytes the parse read (text), or of
// rewritten for text runs whose bytes differ from the input's. Its kind, whether it is
// rewritten, and the index + 1 of its Extra (0 for none) share one word.
struct Element {
  static constexpr unsigned kExtraShift = 3;
  static constexpr std::uint32_t kMaxExtras = (std::uint32_t{1} << (32 - kExtraShift)) - 1;

  std::int32_t pos;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t traits;

  static constexpr Element Make(std::int32_t pos, std::uint32_t offset, std::uint32_t length,
                                TSsMarkUpType type, bool rewritten, std::uint32_t extra) {
    return {pos, offset, length,
            static_cast<std::uint32_t>(type) | (rewritten ? 4u : 0u) | extra << kExtraShift};
  }
  TSsMarkUpType type() const { return static_cast<TSsMarkUpType>(traits & 3); }
  bool rewritten() const { return (traits & 4) != 0; }
  std::uint32_t extra() const { return traits >> kExtraShift; }
};
static_assert(sizeof(Element) == 16);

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
    std::unique_ptr<Element[]> data = std::make_unique_for_overwrite<Element[]>(capacity);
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
  ElementBuffer elements;
  // InputString. While a parse reads it in place (but not while its hook runs), zero bytes
  // follow it.
  std::string input;
  // A padded copy of the input, for an input without room after it; kept for the next parse.
  std::string copy;
  const char* text = nullptr;  // the bytes the last parse read: input's or copy's
  std::string rewritten;       // texts of runs with collapsed escapes or widened percent signs
  std::vector<std::string> extras;
  // Counts parses and ClearMarkUps calls, so that a parse sees when a hook started another.
  std::uint64_t parse_generation = 0;
  // Made at the first parse, so that a parser that never parses stays small.
  std::unique_ptr<PatternIndex> tag_index;
  std::unique_ptr<PatternIndex> meta_index;

  std::string_view TextOf(const Element& e) const {
    return {(e.rewritten() ? rewritten.data() : text) + e.offset, e.length};
  }
};

}  // namespace ssparser_detail
