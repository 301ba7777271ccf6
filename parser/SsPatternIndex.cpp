// The index of a pattern list: its lines grouped by the byte at which they are tried, each line
// with its prefix as words and its shape, so that a step tries only lines that can match there.
#include "SsPatternIndex.h"

#include <bitset>
#include <cstring>

#include "SsChars.h"
#include "SsParser.h"
#include "SsParserStrings.h"
#include "pattern_codes.h"

namespace ssp::engine_detail {

namespace {

using Byte = unsigned char;

// The bytes at which pattern (NUL-terminated, not empty) can begin to match.
std::bitset<256> FirstBytes(const Byte* pattern, const CharTable& chars) {
  std::bitset<256> set;
  auto add_range = [&set](unsigned first, unsigned last) {
    for (unsigned b = first; b <= last; ++b) set.set(b);
  };
  if (pattern[0] != ssp::language::kCodeSign) {
    set.set(pattern[0]);
    return set;
  }
  switch (pattern[1]) {
    case ssp::language::kCodeDigit:
    case ssp::language::kCodeDigits:
      add_range('0', '9');
      break;
    case ssp::language::kCodeSingleByte:
    case ssp::language::kCodeDoubleByte:
    case ssp::language::kCodeAnyChar:
      for (unsigned b = 1; b < 256; ++b)
        if (pattern[1] == ssp::language::kCodeAnyChar ||
            chars.IsLead(static_cast<Byte>(b)) == (pattern[1] == ssp::language::kCodeDoubleByte))
          set.set(b);
      break;
    case ssp::language::kCodeBracketed:
      set.set('[');
      break;
    case ssp::language::kCodeContent:
      add_range(1, 255);
      set.reset(']');
      break;
    default:
      set.set('%');
  }
  return set;
}

// The bytes that may follow when pattern's first element took one single-byte character; all
// when that element can take more.
std::bitset<256> SecondBytes(const Byte* pattern, const CharTable& chars) {
  std::bitset<256> all;
  all.set();
  const Byte* rest = pattern + 1;
  if (pattern[0] == ssp::language::kCodeSign) {
    switch (pattern[1]) {
      case ssp::language::kCodePercent:
      case ssp::language::kCodeDigit:
      case ssp::language::kCodeSingleByte:
      case ssp::language::kCodeAnyChar:
        rest = pattern + 2;
        break;
      case ssp::language::kCodeDigits:
      case ssp::language::kCodeDoubleByte:
      case ssp::language::kCodeBracketed:
      case ssp::language::kCodeContent:
        return all;
      default:  // "%" matches one "%", and the byte after it is a literal
        break;
    }
  }
  return *rest == 0 ? all : FirstBytes(rest, chars);
}

// Groups longer than this are narrowed by the second byte.
constexpr std::size_t kSmallGroup = 8;

template <typename Ref>
void AddToAll(std::vector<Ref> (&lines)[256], const Ref& line) {
  for (auto& bucket : lines) bucket.push_back(line);
}

template <typename Ref>
void AddToSet(std::vector<Ref> (&lines)[256], const std::bitset<256>& set, const Ref& line) {
  for (unsigned b = 0; b < 256; ++b)
    if (set[b]) lines[b].push_back(line);
}

// The "%b" at the start of rest: how many (0 when more than 255), and whether they are all of it.
struct LeadingParameters {
  std::uint8_t count;
  bool whole;
};
LeadingParameters ParametersAtStart(std::string_view rest) {
  std::size_t count = 0;
  for (; rest.starts_with(ssp::language::kBracketedCode); rest.remove_prefix(2)) ++count;
  if (count > 255) return {0, false};
  return {static_cast<std::uint8_t>(count), rest.empty()};
}

LineShape ShapeOf(const char* pattern, std::size_t prefix, bool faulty) {
  if (faulty) return kFaulty;
  if (prefix > kPrefixWords) return kGeneral;
  const std::string_view rest(pattern + prefix);
  if (rest.empty()) return kLiteral;
  if (const LeadingParameters params = ParametersAtStart(rest); params.count > 0)
    return params.whole ? kBracket : kBracketThen;
  if (rest == ssp::language::kDigitCode) return kDigit;
  return kGeneral;
}

}  // namespace

LineRef LineRef::Make(const char* pattern, std::uint32_t number, bool error, bool faulty) {
  constexpr char kSign[] = {ssp::language::kCodeSign, '\0'};
  const std::size_t prefix = std::strcspn(pattern, kSign);
  LineRef ref{pattern,
              number,
              static_cast<std::uint32_t>(prefix),
              {0, 0},
              {0, 0},
              ShapeOf(pattern, prefix, faulty),
              error,
              ParametersAtStart(pattern + prefix).count};
  unsigned char bytes[kPrefixWords] = {}, mask[kPrefixWords] = {};
  if (!faulty) {  // a faulty line passes the words, so that its error is raised where it stands
    const std::size_t compared = prefix < kPrefixWords ? prefix : kPrefixWords;
    std::memcpy(bytes, pattern, compared);
    std::memset(mask, 0xFF, compared);
    // A parameter begins with "[", so a subject without one there is ruled out by the words.
    if (prefix < kPrefixWords && pattern[prefix] == ssp::language::kCodeSign &&
        pattern[prefix + 1] == ssp::language::kCodeBracketed) {
      bytes[prefix] = '[';
      mask[prefix] = 0xFF;
    }
  }
  std::memcpy(ref.words, bytes, kPrefixWords);
  std::memcpy(ref.masks, mask, kPrefixWords);
  return ref;
}

PatternIndex& FreshIndex(std::unique_ptr<PatternIndex>& index, const ssp::classlib::TLineList& list,
                         bool tag_lines, const CharTable& chars, std::uint64_t chars_version) {
  if (!index) index = std::make_unique<PatternIndex>();
  if (index->version == list.Version() && index->chars_version == chars_version) return *index;
  for (auto& bucket : index->lines) bucket.clear();
  index->second.assign(static_cast<std::size_t>(list.Count()), std::bitset<256>().set());
  index->pair_slot.clear();
  index->pair_lines.clear();
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(list.Count()); ++i) {
    const std::string& line = list[static_cast<int>(i)];
    if (line.empty()) continue;
    const Byte* pattern = reinterpret_cast<const Byte*>(line.c_str());
    if (!tag_lines) {
      if (*pattern == 0) continue;
      AddToSet(index->lines, FirstBytes(pattern, chars),
               LineRef::Make(line.c_str(), i, false, false));
      index->second[i] = SecondBytes(pattern, chars);
      continue;
    }
    // A tag line's first byte stands for the backslash, so its second byte decides. A faulty
    // line stays in every group, so it raises exactly when the list order reaches it; a line of
    // one byte matches every backslash.
    const Byte* rest = pattern + 1;
    const bool faulty = !ssp::language::IsTagLineStart(line[0]);
    const LineRef ref =
        LineRef::Make(line.c_str() + 1, i, line[0] == ssp::language::kErrorTagStart, faulty);
    if (faulty || *rest == 0) {
      AddToAll(index->lines, ref);
    } else {
      AddToSet(index->lines, FirstBytes(rest, chars), ref);
      index->second[i] = SecondBytes(rest, chars);
    }
  }
  // After a lead byte the first element may have taken two bytes, so the second byte tells
  // nothing.
  for (unsigned b = 0; b < 256; ++b)
    index->narrowed[b] =
        index->lines[b].size() > kSmallGroup && !chars.IsLead(static_cast<Byte>(b));
  index->version = list.Version();
  index->chars_version = chars_version;
  return *index;
}

void ThrowFaultyTagLine(std::uint32_t number) {
  throw ESsParserError(
      ssp::classlib::FormatResString(ssp::engine_strings::kTagPatternError, number + 1));
}

const std::vector<LineRef>& NarrowedCandidates(PatternIndex& index, unsigned char first,
                                               unsigned char second) {
  if (index.pair_slot.empty()) index.pair_slot.assign(256 * 256, -1);
  std::int32_t& slot = index.pair_slot[first * 256u + second];
  if (slot < 0) {
    std::vector<LineRef> narrowed;
    for (const LineRef& line : index.lines[first])
      if (index.second[line.number].test(second)) narrowed.push_back(line);
    slot = static_cast<std::int32_t>(index.pair_lines.size());
    index.pair_lines.push_back(std::move(narrowed));
  }
  return index.pair_lines[static_cast<std::size_t>(slot)];
}

}  // namespace ssp::engine_detail
