// A script's elements as the checker takes them, parsed by the engine under the built-in pattern
// set and the Lead-byte set lead_bytes: for checker benchmarks and tests that need no plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "checker.h"

namespace ssp_bench {

inline std::vector<ssparse::Element> BuiltinSetElements(const std::string& script,
                                                        const TSsLeadBytes& lead_bytes) {
  TSsParser parser(nullptr, lead_bytes);
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  parser.SetInputString(script);
  std::vector<ssparse::Element> elements;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    const ssparse::ElementKind kind = m.MarkType == mtTag        ? ssparse::ElementKind::kTag
                                      : m.MarkType == mtMetaChar ? ssparse::ElementKind::kMetaChar
                                      : m.MarkType == mtError    ? ssparse::ElementKind::kError
                                                                 : ssparse::ElementKind::kString;
    elements.push_back({m.Str, kind});
  }
  return elements;
}

}  // namespace ssp_bench
