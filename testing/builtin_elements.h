// A script's elements as the checker takes them, parsed by the engine under given pattern lines
// (or the built-in set) and a Lead-byte set: for checker benchmarks, tests and fuzz targets that
// need no plug-in.
// The element type is the caller's (the checker's Element), so that this names only the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "element_kinds.h"

namespace ssp::test_support {

// What a parse is given besides the script: the pattern lines and the two switches.
struct EngineSetup {
  std::string_view tags = ssp::kBuiltinTags;
  std::string_view metas = ssp::kBuiltinMetas;
  bool leave_escape = true;
  bool escape_invalid_meta = false;
};

// The script's elements as the engine parses them under setup, stepping with lead_bytes.
template <typename Element>
std::vector<Element> EngineElements(const std::string& script, const TSsLeadBytes& lead_bytes,
                                    const EngineSetup& setup) {
  TSsParser parser(nullptr, lead_bytes);
  parser.TagPattern().SetText(setup.tags);
  parser.MetaPattern().SetText(setup.metas);
  parser.SetLeaveEscape(setup.leave_escape);
  parser.SetEscapeInvalidMeta(setup.escape_invalid_meta);
  parser.SetInputString(script);
  std::vector<Element> elements;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    elements.push_back({m.Str, ssp::language::KindOfMarkType(m.MarkType)});
  }
  return elements;
}

template <typename Element>
std::vector<Element> BuiltinSetElements(const std::string& script, const TSsLeadBytes& lead_bytes) {
  return EngineElements<Element>(script, lead_bytes, {});
}

}  // namespace ssp::test_support
