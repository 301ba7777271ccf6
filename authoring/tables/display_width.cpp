/*
 * Finds the cell width of a code point by binary search over runs, which must be ascending and
 * must not overlap.
 */
#include "display_width.h"

#include <algorithm>
#include <iterator>

namespace ssp {

namespace {

struct WidthRun {
  char32_t first, last;
  unsigned char cells;
};

constexpr WidthRun kRuns[] = {
#include "display_width_table.inc"
};

}  // namespace

std::size_t DisplayWidth(char32_t code) {
  const WidthRun* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                                         [](char32_t c, const WidthRun& r) { return c < r.first; });
  if (run == std::begin(kRuns)) return 1;
  // Only the last run starting at or before code can hold it; a code in the gap behind that run
  // takes 1.
  --run;
  return code <= run->last ? run->cells : 1;
}

}  // namespace ssp
