#include "line_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ssp {

namespace {

// Whether the line-end byte at e of a code page 932 text is a character start when its
// characters are stepped from begin: not when an odd run of lead bytes stands before it, the
// last of them then taking it. The runs before two line ends never overlap (a line end is no
// lead byte), so asking at every line end reads each byte at most twice.
bool StartsCp932Character(std::string_view text, std::size_t begin, std::size_t e) {
  std::size_t leads = 0;
  while (e > begin && IsCp932LeadByte(static_cast<unsigned char>(text[e - 1]))) {
    --e;
    ++leads;
  }
  return leads % 2 == 0;
}

// Units and bytes of the character at i, counted as the language server protocol counts them.
std::size_t ProtocolUnits(std::string_view text, std::size_t i, ColumnCount count,
                          std::size_t& bytes) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    bytes = 1;
    // The CR of a CR LF: the line ends at it, so the LF stands where the CR does.
    return b == '\r' ? 0 : 1;
  }
  char32_t code = 0;
  bytes = Utf8SequenceLength(text, i, code);
  if (bytes == 0) {
    bytes = 1;  // a byte that is no UTF-8 is a character of its own
    return 1;
  }
  if (count == ColumnCount::kUtf8Bytes) return bytes;
  return code >= 0x10000 ? 2 : 1;
}

bool IsProtocolCount(ColumnCount count) {
  return count == ColumnCount::kUtf16Units || count == ColumnCount::kUtf8Bytes;
}

}  // namespace

LineIndex::LineIndex(std::string_view text, Characters characters, std::size_t begin)
    : text_(text), characters_(characters), begin_(std::min(begin, text.size())) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a text of 4 GiB or more has no line index");
  const char* const data = text.data();
  const std::size_t n = text.size();
  const bool cp932 = characters == Characters::kCp932;
  bool split_differs = false;
  const auto line_after = [&](std::size_t e) {
    starts_.push_back(static_cast<std::uint32_t>(e + 1));
    if (!cp932) return;
    const bool starts = StartsCp932Character(text, begin_, e);
    if (!starts && !split_differs) {
      character_starts_.assign(starts_.begin(), starts_.end() - 1);
      split_differs = true;
    } else if (starts && split_differs) {
      character_starts_.push_back(static_cast<std::uint32_t>(e + 1));
    }
  };
  starts_.push_back(static_cast<std::uint32_t>(begin_));
  // LF by memchr, and the lone CRs before each: text is mostly LF or CR LF ended.
  for (std::size_t i = begin_; i < n;) {
    const void* lf = std::memchr(data + i, '\n', n - i);
    const std::size_t lf_at =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
    for (std::size_t j = i; j < lf_at;) {
      const void* cr = std::memchr(data + j, '\r', lf_at - j);
      if (cr == nullptr) break;
      const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
      if (cr_at + 1 == lf_at && lf_at < n) break;  // CR LF ends at its LF
      line_after(cr_at);
      j = cr_at + 1;
    }
    if (lf_at == n) break;
    line_after(lf_at);
    i = lf_at + 1;
  }
  if (!split_differs) character_starts_.clear();
}

const std::vector<std::uint32_t>& LineIndex::StartsFor(ColumnCount count) const {
  return count == ColumnCount::kCharacters && !character_starts_.empty() ? character_starts_
                                                                         : starts_;
}

std::size_t LineIndex::LineOf(std::size_t offset, ColumnCount count) const {
  const std::vector<std::uint32_t>& starts = StartsFor(count);
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<std::size_t>(after - starts.begin());  // starts[0] <= offset
}

std::size_t LineIndex::LineStart(std::size_t line, ColumnCount count) const {
  const std::vector<std::uint32_t>& starts = StartsFor(count);
  if (line == 0) return 0;
  return line <= starts.size() ? starts[line - 1] : text_.size();
}

std::size_t LineIndex::ColumnFrom(std::size_t& from, std::size_t column, std::size_t offset,
                                  ColumnCount count) const {
  if (IsProtocolCount(count)) {
    while (from < offset) {
      std::size_t bytes = 0;
      const std::size_t units = ProtocolUnits(text_, from, count, bytes);
      if (from + bytes > offset) break;  // offset is inside this character
      column += units;
      from += bytes;
    }
    return column;
  }
  const Characters characters = count == ColumnCount::kBytes ? Characters::kBytes : characters_;
  while (from < offset) {
    // A line end is a byte of its own (a CR of a CR LF a column), whatever the encoding.
    const std::size_t length =
        IsLineEnd(text_[from]) ? 1 : CharacterLength(text_, from, characters);
    if (from + length > offset) break;
    from += length;
    ++column;
  }
  return column;
}

TextPosition LineIndex::Cursor::At(std::size_t offset) {
  offset = std::clamp(offset, index_.begin_, index_.text_.size());
  const std::vector<std::uint32_t>& starts = index_.StartsFor(count_);
  const bool same_line =
      line_ != 0 && offset >= offset_ && (line_ == starts.size() || offset < starts[line_]);
  if (!same_line) {
    line_ = index_.LineOf(offset, count_);
    offset_ = starts[line_ - 1];
    column_ = 1;
  }
  column_ = index_.ColumnFrom(offset_, column_, offset, count_);
  return {line_, column_};
}

TextPosition LineIndex::At(std::size_t offset, ColumnCount count) const {
  return Cursor(*this, count).At(offset);
}

std::size_t LineIndex::OffsetOf(TextPosition at, ColumnCount count) const {
  if (at.line > Lines(count)) return text_.size();
  std::size_t i = LineStart(at.line, count);
  const Characters characters = count == ColumnCount::kBytes ? Characters::kBytes : characters_;
  for (std::size_t column = 1; i < text_.size() && !IsLineEnd(text_[i]);) {
    std::size_t bytes = 1;
    std::size_t units = 1;
    if (IsProtocolCount(count))
      units = ProtocolUnits(text_, i, count, bytes);
    else
      bytes = CharacterLength(text_, i, characters);
    if (column + units > at.column) break;
    column += units;
    i += bytes;
  }
  return i;
}

}  // namespace ssp
