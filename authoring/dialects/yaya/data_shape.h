// What a literal looks like where the dictionary does not show whether YAYA hands it to the
// baseware: a script, data (a path, an address, a pattern), or neither.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialect.h"

namespace ssp::dialects::yaya {

enum class LiteralShape : std::uint8_t {
  kScript,  // holds a documented tag
  kData,    // holds none, and looks like a path, a URL, percent-encoded text, a regular
            // expression or a bare tag name
  kDoubt,   // neither
};

// The shape of text (a literal, or text joined from literals and placeholders), read once.
LiteralShape ShapeOf(std::string_view text, TextEncoding encoding);

}  // namespace ssp::dialects::yaya
