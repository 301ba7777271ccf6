#include "documents.h"

#include <cstring>
#include <utility>

#include "text_position.h"

namespace ssp::lsp {

std::size_t CharacterUnits(std::string_view text, std::size_t i, PositionEncoding encoding,
                           std::size_t& bytes) {
  char32_t code = 0;
  bytes = Utf8SequenceLength(text, i, code);
  if (bytes == 0) {
    bytes = 1;  // a byte that is no UTF-8 is a character of its own
    return 1;
  }
  if (encoding == PositionEncoding::kUtf8) return bytes;
  return code >= 0x10000 ? 2 : 1;
}

Position PositionWalker::At(std::size_t offset) {
  if (offset > text_.size()) offset = text_.size();
  while (offset_ < offset) {
    const char c = text_[offset_];
    if (c == '\n' || (c == '\r' && (offset_ + 1 == text_.size() || text_[offset_ + 1] != '\n'))) {
      ++at_.line;
      at_.character = 0;
      ++offset_;
      continue;
    }
    if (c == '\r') {  // the CR of CR LF: the LF ends the line
      ++offset_;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      ++at_.character;
      ++offset_;
      continue;
    }
    std::size_t bytes = 0;
    const std::size_t units = CharacterUnits(text_, offset_, encoding_, bytes);
    if (offset_ + bytes > offset) break;  // offset is inside this character
    at_.character += units;
    offset_ += bytes;
  }
  return at_;
}

std::size_t LineOffset(std::string_view text, std::size_t line) {
  std::size_t i = 0;
  const char* const data = text.data();
  // The next LF at or after i; kept while lines end in a lone CR before it, so that a text of
  // CR line ends is searched once, not once a line.
  std::size_t lf_at = 0;
  bool lf_found = false;
  for (std::size_t n = 0; n < line; ++n) {
    // The next line end, by memchr for LF and CR alike; text is mostly LF ended.
    if (!lf_found || lf_at < i) {
      const void* lf = std::memchr(data + i, '\n', text.size() - i);
      lf_at = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data)
                            : text.size();
      lf_found = true;
    }
    const void* cr = std::memchr(data + i, '\r', lf_at - i);
    if (cr != nullptr) {
      const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
      i = cr_at + 1 < text.size() && text[cr_at + 1] == '\n' ? cr_at + 2 : cr_at + 1;
      continue;
    }
    if (lf_at == text.size()) return text.size();
    i = lf_at + 1;
  }
  return i;
}

std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding) {
  std::size_t i = LineOffset(text, position.line);
  std::size_t units = 0;
  while (i < text.size() && !IsLineEnd(text[i])) {
    std::size_t bytes = 0;
    const std::size_t n = CharacterUnits(text, i, encoding, bytes);
    if (units + n > position.character) break;
    units += n;
    i += bytes;
  }
  return i;
}

void ApplyChange(std::string& text, const std::optional<Range>& range, std::string_view replacement,
                 PositionEncoding encoding) {
  if (!range) {
    text.assign(replacement);
    return;
  }
  std::size_t begin = OffsetOf(text, range->start, encoding);
  std::size_t end = OffsetOf(text, range->end, encoding);
  if (end < begin) std::swap(begin, end);
  text.replace(begin, end - begin, replacement);
}

}  // namespace ssp::lsp
