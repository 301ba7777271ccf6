// The index of a pattern list. Its lines are grouped by the byte at which they are tried (the
// byte after a tag's backslash, or after a meta word's percent sign), each group in list order,
// so a step skips lines that cannot match that byte. Large groups are narrowed further by the
// byte after it, for each pair of bytes when it first occurs. Rebuilt when the list or the
// lead bytes change. The tokenizer asks it for the first line that matches at a place.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "SsChars.h"
#include "SsMatcherScan.h"
#include "SsParamScan.h"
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

// Matching at a place of a padded input: the input followed by at least 1 + kPrefixWords zero
// bytes, so that a line's prefix words can be read after any byte of it. params scans that
// padded input. Inline: every tag and meta step of the tokenizer runs it.

// What matching a line gives when it does not match: no bytes, or the error of a faulty line.
inline constexpr std::int32_t kNoMatch = -1;
inline constexpr std::int32_t kFaultyLine = -2;

// Raises the pattern error that names the faulty tag line at index number of its list.
[[noreturn]] void ThrowFaultyTagLine(std::uint32_t number);

// Bytes of padded after the backslash or percent sign at `at` (the subject) that line matches,
// kNoMatch, or kFaultyLine. Reads 16 bytes of the subject, which the padding allows anywhere in
// the input; a NUL in the subject equals no pattern byte.
[[gnu::always_inline]] inline std::int32_t MatchLine(const LineRef& line,
                                                     const unsigned char* padded, std::size_t at,
                                                     ParamScan& params) {
  const unsigned char* const subject = padded + at + 1;
  std::uint64_t read[2];
  std::memcpy(read, subject, sizeof read);
  if (((read[0] & line.masks[0]) ^ line.words[0]) != 0 ||
      ((read[1] & line.masks[1]) ^ line.words[1]) != 0)
    return kNoMatch;
  const std::size_t prefix = line.prefix;
  switch (line.shape) {
    case kLiteral:
      return static_cast<std::int32_t>(prefix);
    case kBracket:
    case kBracketThen: {
      std::size_t used = prefix;
      for (std::uint8_t n = line.params; n > 0; --n) {
        const std::size_t len = params.Bracketed(at + 1 + used, at);
        if (len == 0) return kNoMatch;
        used += len;
      }
      if (line.shape == kBracket) return static_cast<std::int32_t>(used);
      // The rest takes at least a byte when it matches: every code and literal does.
      params.SetFloor(at);
      const std::int32_t rest =
          MatchWith(reinterpret_cast<const char*>(subject + used),
                    line.pattern + prefix + 2 * std::size_t{line.params}, params);
      return rest == 0 ? kNoMatch : static_cast<std::int32_t>(used) + rest;
    }
    case kDigit:
      return params.Chars().IsDigit(subject[prefix]) ? static_cast<std::int32_t>(prefix + 1)
                                                     : kNoMatch;
    case kGeneral: {
      params.SetFloor(at);
      const std::int32_t len =
          MatchWith(reinterpret_cast<const char*>(subject), line.pattern, params);
      return len == 0 ? kNoMatch : len;
    }
    default:
      return kFaultyLine;
  }
}

// Bytes from the backslash at `at` that the first line of tags matching there takes, 0 when
// none does; error says whether that line is an error line. Raises the pattern error of a
// faulty line that the list order reaches first.
[[gnu::always_inline]] inline std::int32_t MatchTagLines(PatternIndex& tags,
                                                         const unsigned char* padded,
                                                         std::size_t at, ParamScan& params,
                                                         bool& error) {
  const unsigned char* const subject = padded + at + 1;
  for (const LineRef& line : Candidates(tags, subject[0], subject[1])) {
    // The line's first byte stands for the backslash at the place; a line of that byte alone
    // matches no more bytes after it.
    const std::int32_t len = MatchLine(line, padded, at, params);
    if (len >= 0) {
      error = line.error;
      return len + 1;
    }
    if (len == kFaultyLine) ThrowFaultyTagLine(line.number);
  }
  return 0;
}

// Bytes after the percent sign at `at` that the first line of metas matching there takes, 0
// when none does.
[[gnu::always_inline]] inline std::int32_t MatchMetaLines(PatternIndex& metas,
                                                          const unsigned char* padded,
                                                          std::size_t at, ParamScan& params) {
  const unsigned char* const subject = padded + at + 1;
  for (const LineRef& line : Candidates(metas, subject[0], subject[1])) {
    const std::int32_t len = MatchLine(line, padded, at, params);
    if (len >= 0) return len;  // a meta line takes at least one byte
  }
  return 0;
}

}  // namespace ssp::engine_detail
