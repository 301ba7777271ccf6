// A generated YAYA dictionary for benchmarks and runs of the command-line tool.
#pragma once

#include <cstddef>
#include <string>

namespace ssp::test_support {

// Functions of dialogue as real ghosts write them, UTF-8, at least size bytes: candidates, --
// groups, %(...), %names, + chains, here-documents, continued lines, macros, data functions and
// comments. The same bytes for the same size.
std::string YayaGhost(std::size_t size);

}  // namespace ssp::test_support
