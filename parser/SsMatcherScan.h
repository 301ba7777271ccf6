// The matcher over a text whose parameter and digit scans go through a ParamScan, so that the
// tokenizer's matches share what its earlier scans found.
#pragma once

#include <cstdint>

#include "SsParamScan.h"

namespace ssp::engine_detail {

// TSsParser::MatchAt, scanning "%b", "%c" and "%D" with scan.
std::int32_t MatchWith(const char* text, const char* pattern, ParamScan& scan);

}  // namespace ssp::engine_detail
