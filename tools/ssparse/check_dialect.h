// Checking the scripts that a dialect finds in a ghost's dictionaries, with every finding placed
// in the dictionary where its text is written.
#pragma once

#include <span>
#include <vector>

#include "check_file.h"
#include "dialect.h"

namespace ssparse {

// Every finding of the dictionaries that dialect reads together, one FileCheck per dictionary in
// their order: for each script the dialect finds, its encoding problems, zero bytes and the
// checker's rules, each placed at the dictionary's line and column of the character it is about
// (the source is the dictionary, so excerpts show its lines). A finding that covers a
// placeholder, or ends right before one, is left out: it is about text computed at run time.
// Each dictionary is read in its own encoding; settings.input_encoding is not used. What
// elements_of raises reaches the caller.
std::vector<FileCheck> CheckDictionaries(const ssp::dialects::Dialect& dialect,
                                         std::span<const ssp::dialects::Dictionary> dictionaries,
                                         const CheckSettings& settings,
                                         const ElementsOf& elements_of);

}  // namespace ssparse
