// How many terminal cells a Unicode character takes, from a table generated at build time.
#pragma once

#include <cstddef>

namespace ssp {

// 2 for wide and full-width characters (emoji among them), 0 for combining marks and format
// characters, 1 for every other code point.
std::size_t DisplayWidth(char32_t code);

}  // namespace ssp
