// A script's elements as the checker takes them, parsed by the engine under the built-in pattern
// set and the Lead-byte set lead_bytes: for checker benchmarks and tests that need no plug-in.
// The element type is the caller's (the checker's Element), so that this names only the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "element_kinds.h"

namespace ssp_bench {

template <typename Element>
std::vector<Element> BuiltinSetElements(const std::string& script, const TSsLeadBytes& lead_bytes) {
  TSsParser parser(nullptr, lead_bytes);
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  parser.SetInputString(script);
  std::vector<Element> elements;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    elements.push_back({m.Str, ssp::language::KindOfMarkType(m.MarkType)});
  }
  return elements;
}

}  // namespace ssp_bench
