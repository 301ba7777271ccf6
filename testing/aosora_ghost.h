// A generated Aosora source file for benchmarks and runs of the command-line tool.
#pragma once

#include <cstddef>
#include <string>

namespace ssp::test_support {

// Talks and functions as real ghosts write them, UTF-8, at least size bytes: speaker switches,
// {expr} values in text and in tag brackets, \{expr} tags, jumps, %{...} code, comments, helpers
// returning scripts joined across +, Random.Select, Replace and comparisons. The same bytes for
// the same size.
std::string AosoraGhost(std::size_t size);

}  // namespace ssp::test_support
