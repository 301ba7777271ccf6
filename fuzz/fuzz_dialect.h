// What the fuzz targets of the dialect readers check on every input, whatever the dialect.
#pragma once

#include <span>

#include "dialect.h"

// Every script names one of the dictionaries, and each of its bytes comes from a byte of it.
void CheckScriptOrigins(std::span<const ssp::dialects::Script> scripts,
                        std::span<const ssp::dialects::Dictionary> dictionaries);

// The check of the dictionaries through dialect, under the built-in pattern set: every finding
// and its edit stand inside its dictionary, in file order.
void CheckFindingsOf(const ssp::dialects::Dialect& dialect,
                     std::span<const ssp::dialects::Dictionary> dictionaries);
