// The engine's work grows with the input's length, not with its square: on every hostile shape
// the work of long scans (their steps and the bytes those steps pass) in a parse four times as
// long is at most about four times as much. Work is counted, not timed, so the test says the same
// on every machine.
#include <gtest/gtest.h>

#include "SsParamScan.h"
#include "SsParser.h"
#include "builtin_patterns.h"
#include "code_pages.h"
#include "hostile_scripts.h"

namespace {

std::uint64_t ScanStepsOfParse(const ssp::test_support::HostileShape& shape, std::size_t size,
                               unsigned cp) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(cp));
  parser.TagPattern().SetText(shape.tags != nullptr ? shape.tags : ssp::kBuiltinTags);
  parser.MetaPattern().SetText(shape.metas != nullptr ? shape.metas : ssp::kBuiltinMetas);
  const std::uint64_t before = ssp::engine_detail::ScanStepsOfThisThread();
  parser.SetInputString(shape.make(size));
  return ssp::engine_detail::ScanStepsOfThisThread() - before;
}

TEST(LinearWorkTest, ScanStepsGrowWithTheInputNotItsSquare) {
  for (unsigned cp : {932u, 1252u}) {
    std::uint64_t all_shapes = 0;
    for (const ssp::test_support::HostileShape& shape : ssp::test_support::kHostileShapes) {
      SCOPED_TRACE(testing::Message() << shape.name << " under code page " << cp);
      constexpr std::size_t kSize = 16 << 10;
      const std::uint64_t small = ScanStepsOfParse(shape, kSize, cp);
      const std::uint64_t large = ScanStepsOfParse(shape, 4 * kSize, cp);
      // A few steps and bytes passed per byte at most, and the ratio of a linear scan (4) with
      // room for the ends of the input; a step that scans the rest of the input again makes it
      // about 16.
      EXPECT_LE(large, 8 * 4 * kSize);
      EXPECT_LE(large, 5 * small + 64);
      all_shapes += large;
    }
    // Unclosed parameters do make scans run long: the count sees them.
    EXPECT_GT(all_shapes, 0u);
  }
}

}  // namespace
