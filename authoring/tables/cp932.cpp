#include "cp932.h"

#include <array>
#include <cstdint>
#include <memory>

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

// The code page 932 code of every code point of the Basic Multilingual Plane, 0 for none (no
// code point but U+0000 is written as the zero byte), made once from kFromUnicode: a lookup
// instead of a binary search per character, which was most of the time a short UTF-8 script
// took to convert (bench/npm/README.md).
using DenseFromUnicode = std::array<std::uint16_t, 0x10000>;

std::unique_ptr<DenseFromUnicode> MakeDenseFromUnicode() {
  auto table = std::make_unique<DenseFromUnicode>();
  table->fill(0);
  for (std::size_t i = 0; i < kFromUnicodeCount; ++i)
    (*table)[kFromUnicode[i].unicode] = kFromUnicode[i].cp932;
  return table;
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
  if (code > 0xFFFF) return -1;
  static const std::unique_ptr<DenseFromUnicode> dense = MakeDenseFromUnicode();
  const std::uint16_t cp932 = (*dense)[code];
  return cp932 == 0 ? -1 : cp932;
}

}  // namespace ssp::cp932
