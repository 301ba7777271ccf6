// Where the lines of a script or a pattern list end: at CR LF, LF or a lone CR.
#pragma once

#include <cstddef>
#include <string_view>

namespace ssp::language {

// A byte that ends a line: LF, or CR (alone or before LF).
constexpr bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether the byte at i of text is the last of a line end: LF, or a CR that no LF follows.
constexpr bool EndsLine(std::string_view text, std::size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// Calls line(bytes, offset) for each line of text in order, without its line end; offset is
// where it begins in text. A line end at the very end begins no line after it.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = begin;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    line(text.substr(begin, end - begin), begin);
    begin = end < text.size() && !EndsLine(text, end) ? end + 2 : end + 1;
  }
}

}  // namespace ssp::language
