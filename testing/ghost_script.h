// A seeded generator of ghost-dictionary script in code page 932, for benchmarks and large-input
// tests: scope and surface tags, waits, choices, \![...] commands, meta words, escape pairs,
// Japanese text with second bytes 0x5C ("ソ", "表"), and CR LF line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ssp::test_support {

// At least size bytes of script (cut at the end of a line past size), the same for the same seed.
std::string GhostScript(std::size_t size, std::uint32_t seed = 20261222);

}  // namespace ssp::test_support
