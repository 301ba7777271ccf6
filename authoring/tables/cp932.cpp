#include "cp932.h"

#include <algorithm>

namespace ssp::cp932 {

namespace {

constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFC;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// The row of a lead byte in kDoubleByte; -1 for a byte that leads no pair.
int LeadRow(unsigned lead) {
  if (lead >= 0x81 && lead <= 0x9F) return static_cast<int>(lead - 0x81);
  if (lead >= 0xE0 && lead <= 0xFC) return static_cast<int>(lead - 0xE0 + 0x1F);
  return -1;
}

}  // namespace

char16_t ToUnicode(unsigned code) {
  if (code < 0x100) return kSingleByte[code];
  const int row = LeadRow(code >> 8);
  const unsigned trail = code & 0xFF;
  if (row < 0 || code > 0xFFFF || trail < kFirstTrail || trail > kLastTrail) return 0;
  return kDoubleByte[static_cast<unsigned>(row) * kTrails + trail - kFirstTrail];
}

int FromUnicode(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  const CodePair* end = kFromUnicode + kFromUnicodeCount;
  const CodePair* at = std::lower_bound(
      kFromUnicode, end, code, [](const CodePair& p, char32_t c) { return p.unicode < c; });
  return at != end && at->unicode == code ? at->cp932 : -1;
}

}  // namespace ssp::cp932
