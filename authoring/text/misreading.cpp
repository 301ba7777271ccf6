#include "misreading.h"

#include "code_pages.h"
#include "text_encoding.h"

namespace ssp {

namespace {

constexpr int kNoByte = -1;

// The byte that Windows-1252 decodes to code, for its characters in 0x80..0x9F; kNoByte for the
// others. Latin-1 decodes those bytes to the C1 controls U+0080..U+009F, which are bytes too.
int Windows1252Byte(char32_t code) {
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  return kNoByte;
}

// The byte a Latin-1 or Windows-1252 reader read as code; kNoByte when neither has it.
int SingleByteOf(char32_t code) {
  if (code < 0x100) return static_cast<int>(code);
  if (code < 0x152 || code > 0x2122) return kNoByte;
  return Windows1252Byte(code);
}

bool IsTrailByte(int b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsHalfWidthKatakana(int b) { return b >= 0xA1 && b <= 0xDF; }
// Hiragana (0x829F..0x82F1) and katakana (0x8340..0x8396), the pairs of nearly every line of a
// Japanese script.
bool IsKana(int lead, int trail) {
  return (lead == 0x82 && trail >= 0x9F && trail <= 0xF1) ||
         (lead == 0x83 && trail >= 0x40 && trail <= 0x96);
}

constexpr std::size_t kSampleBytes = 20;

// The replacement characters of utf8 (and bytes that are no UTF-8, which read as one) when they
// show a misreading: at least three, and at least one in four of the characters beyond ASCII. A
// code page 932 file read as UTF-8 has one at nearly every Japanese character; a file of our
// own encoding with a stray byte or two that is no character (which the checker reports as
// such) has a few among many good ones, and is checked as it is. One pass.
MisreadingFound ManyReplacements(std::string_view utf8) {
  constexpr std::size_t kAtLeast = 3;
  std::size_t replacements = 0, beyond_ascii = 0, first = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = static_cast<unsigned char>(utf8[i]);
    if (code < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = Utf8SequenceLength(utf8, i, code);
    if (n == 0) {
      n = 1;
      code = 0xFFFD;
    }
    if (code == 0xFFFD && replacements++ == 0) first = i;
    ++beyond_ascii;
    i += n;
  }
  if (replacements < kAtLeast || replacements * 4 < beyond_ascii) return {};
  return {Misreading::kReplacementCharacter, first, {}};
}

}  // namespace

MisreadingFound FindMisreading(std::string_view utf8) {
  MisreadingFound found;
  int lead = kNoByte;  // a code page 932 lead byte waiting for its second
  std::size_t pairs = 0, kana = 0, strays = 0;
  std::size_t first_pair = 0, lead_at = 0;
  std::string sample;  // the bytes from the first pair on, up to kSampleBytes
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = static_cast<unsigned char>(utf8[i]);
    std::size_t n = code < 0x80 ? 1 : Utf8SequenceLength(utf8, i, code);
    if (n == 0) {
      n = 1;
      code = 0xFFFD;  // no UTF-8 at all: as unreadable as a replacement character
    }
    if (code == 0xFFFD) return ManyReplacements(utf8);
    const std::size_t at = i;
    i += n;
    const int b = SingleByteOf(code);
    if (b == kNoByte) {
      // No single-byte reading: only replacement characters can still be a sign. Most scripts
      // show this at their first Japanese character; the rest is one search, and a count only
      // where one is found.
      if (utf8.find("\xEF\xBF\xBD", i) == std::string_view::npos) return found;
      return ManyReplacements(utf8);
    }
    if (pairs != 0 && sample.size() < kSampleBytes) sample += static_cast<char>(b);
    if (lead != kNoByte) {
      if (IsTrailByte(b)) {
        if (pairs++ == 0) {
          first_pair = lead_at;
          sample.assign({static_cast<char>(lead), static_cast<char>(b)});
        }
        kana += IsKana(lead, b);
        lead = kNoByte;
        continue;
      }
      ++strays;
      lead = kNoByte;
    }
    if (b < 0x80 || IsHalfWidthKatakana(b)) continue;
    if (ssp::language::IsCp932LeadByte(static_cast<unsigned char>(b))) {
      lead = b;
      lead_at = at;
    } else {
      ++strays;
    }
  }
  if (kana < 2 || strays * 8 > pairs) return found;
  found.kind = Misreading::kCp932AsLatin1;
  found.offset = first_pair;
  // The sample up to its first line end or control, whole characters only.
  std::size_t end = 0;
  while (end < sample.size()) {
    const auto c = static_cast<unsigned char>(sample[end]);
    if (c < 0x20) break;
    const std::size_t length = ssp::language::IsCp932LeadByte(c) ? 2 : 1;
    if (end + length > sample.size()) break;
    end += length;
  }
  AppendMarked(found.sample, std::string_view(sample).substr(0, end), Encoding::kCp932, false);
  return found;
}

}  // namespace ssp
