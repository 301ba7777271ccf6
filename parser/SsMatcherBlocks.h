// The matcher for texts that the tokenizer holds: they end with CharBlocks::kPadding zero bytes,
// so bracketed parameters can be read a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SsCharBlocks.h"

namespace ssparser_detail {

// TSsParser::MatchAt, reading "%b" and "%c" with brackets (which looks for "\" and "]").
std::int32_t MatchPadded(const char* text, const char* pattern, const CharBlocks& brackets);

// Bytes of the whole bracketed parameter "[...]" at s, or 0 when there is none ("%b").
std::size_t MatchBracketed(const unsigned char* s, const CharBlocks& brackets);

}  // namespace ssparser_detail
