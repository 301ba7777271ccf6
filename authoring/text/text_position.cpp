#include "text_position.h"

#include <algorithm>

namespace ssp {

TextPosition LineCounter::At(std::size_t offset) {
  offset = std::min(offset, text_.size());
  while (offset_ < offset) {
    const char b = text_[offset_];
    // CR LF ends its line at the LF; a lone CR ends it at once.
    const bool line_end = ssp::language::EndsLine(text_, offset_);
    const std::size_t length =
        line_end || b == '\r' ? 1 : CharacterLength(text_, offset_, characters_);
    if (offset_ + length > offset) break;
    offset_ += length;
    if (line_end) {
      ++at_.line;
      at_.column = 1;
    } else {
      ++at_.column;
    }
  }
  return at_;
}

TextPosition PositionOf(std::string_view text, std::size_t offset, Characters characters) {
  return LineCounter(text, characters).At(offset);
}

}  // namespace ssp
