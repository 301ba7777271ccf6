// Findings placed for tests as `ssparse check` places them: through the line index of their
// file, columns in the file's characters.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "checker.h"
#include "line_index.h"
#include "machine_forms.h"
#include "script_source.h"

namespace ssp::test_support {

// Where f stands in source, counted in unit.
inline FindingPlace PlaceOf(const SourceText& source, const Finding& f,
                            ColumnUnit unit = ColumnUnit::kChar) {
  const LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
  return PlacesOf(lines, std::span(&f, 1), CountOf(unit)).front();
}

// "LINE:COLUMN" of f in source, columns in characters.
inline std::string LineColumn(const SourceText& source, const Finding& f) {
  const TextPosition at = PlaceOf(source, f).at;
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

}  // namespace ssp::test_support
