// A generated Satori dictionary for benchmarks and runs of the command-line tool.
#pragma once

#include <cstddef>
#include <string>

namespace ssp::test_support {

// Talks and word groups as Satori ghosts write them, UTF-8, at least size bytes: speakers,
// faces, word and variable calls (also inside tag brackets), when with text arguments, choices,
// assignments, jumps, comments, φ escapes and joined lines. The same bytes for the same size.
std::string SatoriGhost(std::size_t size);

}  // namespace ssp::test_support
