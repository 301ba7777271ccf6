/*
 * Converts between byte offsets and the client's positions through LineIndex, whose lines and
 * columns count from 1 where the protocol's count from 0. PositionWalker keeps one index for many
 * lookups, while LineOffset and OffsetOf build one per call.
 */
#include "documents.h"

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
  // U+3042 is 3 bytes and one UTF-16 unit; U+1F600 is 4 bytes and two.
  return code >= 0x10000 ? 2 : 1;
}

PositionWalker::PositionWalker(std::string_view text, PositionEncoding encoding)
    : index_(text, Characters::kUtf8), cursor_(index_, CountOf(encoding)) {}

Position PositionWalker::At(std::size_t offset) {
  const TextPosition at = cursor_.At(offset);
  return {at.line - 1, at.column - 1};
}

std::size_t LineOffset(std::string_view text, std::size_t line) {
  return LineIndex(text, Characters::kUtf8).LineStart(line + 1, ColumnCount::kUtf16Units);
}

std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding) {
  return LineIndex(text, Characters::kUtf8)
      .OffsetOf({position.line + 1, position.character + 1}, CountOf(encoding));
}

void ApplyChange(std::string& text, const std::optional<Range>& range, std::string_view replacement,
                 PositionEncoding encoding) {
  if (!range) {
    text.assign(replacement);
    return;
  }
  // Both ends are resolved before the text is altered, and a reversed range is swapped so that end
  // - begin cannot wrap.
  std::size_t begin = OffsetOf(text, range->start, encoding);
  std::size_t end = OffsetOf(text, range->end, encoding);
  if (end < begin) std::swap(begin, end);
  text.replace(begin, end - begin, replacement);
}

}  // namespace ssp::lsp
