// The index of a pattern list. Its lines are grouped by the byte at which they are tried (the
// byte after a tag's backslash, or after a meta word's percent sign), each group in list order,
// so a step skips lines that cannot match that byte. Large groups are narrowed further by the
// byte after it, for each pair of bytes when it first occurs. Rebuilt when the list or the
// lead bytes change.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "SsChars.h"
#include "classes.h"

namespace ssp::engine_detail {

inline constexpr std::size_t kPrefixWords = 16;  // prefix bytes compared as two words

// How a line is matched once its prefix words agree. The common forms of tag and meta lines
// (a literal, a literal and parameters, a literal and one digit) skip the general matcher.
enum LineShape : std::uint8_t {
  kLiteral,  // no code, at most 16 bytes: the words decide
  kBracket,  // a prefix of at most 16 bytes, then "%b" once or more
  // the same, then more: the parameters first, the general matcher for the rest
  kBracketThen,
  kDigit,    // a prefix of at most 16 bytes, then "%d"
  kGeneral,  // anything else: the matcher from the start
  kFaulty,   // a tag line that raises when it is reached
};

// One line of a list, ready to be tried.
struct LineRef {
  const char* pattern;   // what is matched: a tag line after its first byte, or a meta line
  std::uint32_t number;  // the line's index in its list
  std::uint32_t prefix;  // bytes before the first "%" (the whole pattern when it has none)
  // The prefix's first 16 bytes as two words, and masks of the words' bytes that they cover:
  // a subject that differs there cannot match. A "%b" right after the prefix adds its "[".
  std::uint64_t words[2];
  std::uint64_t masks[2];
  LineShape shape;
  bool error;           // a tag line that begins with "!"
  std::uint8_t params;  // the bracketed parameters right after the prefix, in the bracket shapes

  // faulty: a tag line that begins with neither a backslash nor "!", which raises when a
  // step reaches it.
  static LineRef Make(const char* pattern, std::uint32_t number, bool error, bool faulty);
};

struct PatternIndex {
  std::uint64_t version = ~std::uint64_t{0};
  std::uint64_t chars_version = 0;
  std::vector<LineRef> lines[256];
  std::array<bool, 256> narrowed{};      // by first byte: the group is narrowed by the second
  std::vector<std::bitset<256>> second;  // per line: bytes that may follow a one-byte start
  std::vector<std::int32_t> pair_slot;   // by first and second byte: -1, or into pair_lines
  std::vector<std::vector<LineRef>> pair_lines;
};

// The index of list under the lead bytes of chars, made anew in index when the list or the
// character table (chars_version counts its changes) changed since it was made. tag_lines: the
// lines of a tag list, whose first byte stands for the backslash.
PatternIndex& FreshIndex(std::unique_ptr<PatternIndex>& index, const ssp::classlib::TLineList& list,
                         bool tag_lines, const CharTable& chars, std::uint64_t chars_version);

// Candidates of a long group: its lines that the second byte does not rule out, kept per pair.
const std::vector<LineRef>& NarrowedCandidates(PatternIndex& index, unsigned char first,
                                               unsigned char second);

// The lines that may match where these bytes follow the backslash or the percent sign.
inline const std::vector<LineRef>& Candidates(PatternIndex& index, unsigned char first,
                                              unsigned char second) {
  if (!index.narrowed[first]) [[likely]]
    return index.lines[first];
  return NarrowedCandidates(index, first, second);
}

}  // namespace ssp::engine_detail
