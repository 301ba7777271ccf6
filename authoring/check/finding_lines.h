// How `ssparse check` writes its findings: as compilers do, with the source around them, as JSON,
// and the count line.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "check_config.h"
#include "checker.h"
#include "line_index.h"

namespace ssp {

// Where a finding stands: its start and just after it (a place of its own where it is empty).
struct FindingPlace {
  TextPosition at{1, 1};
  TextPosition end{1, 1};
};

// What a column counts in a column unit.
inline ColumnCount CountOf(ColumnUnit unit) {
  return unit == ColumnUnit::kByte ? ColumnCount::kBytes : ColumnCount::kCharacters;
}

// The places of findings in the text of lines (each finding's offsets in it), counted as count
// says: every start and end asked of the index in file order, so that many findings on one line
// cost one pass over it.
std::vector<FindingPlace> PlacesOf(const LineIndex& lines, std::span<const Finding> findings,
                                   ColumnCount count);

struct ReportStyle {
  bool color = false;
  bool show_source = false;
  std::size_t width = 120;  // the terminal's columns, which source excerpts fit in
};

// The source lines of findings, each shown as the part of its line around the finding that fits
// in a width of terminal cells (wide characters, emoji among them, taking two) with a caret
// under it. Findings are asked for in file order, so that every byte of the file is read a
// bounded number of times however many findings share a line.
class SourceExcerpt {
 public:
  // width: the terminal's columns; the excerpt and its indent fit in them.
  SourceExcerpt(const SourceText& source, std::size_t width);
  // Two lines: the source around offset and the caret under it.
  std::string At(std::size_t offset, bool color, const char* caret_color);

 private:
  struct Start {
    std::size_t offset, cells;
  };

  const SourceText& source_;
  std::size_t side_cells_;  // shown on either side of a finding
  bool read_a_line_ = false;
  std::size_t line_begin_, line_end_;  // the line of the last finding
  std::size_t cursor_;                 // the character start reached on that line
  std::deque<Start> recent_;           // the characters before cursor_ that fit in side_cells_
  std::size_t recent_cells_ = 0;
};

// One finding in the compilers' form "PATH:LINE:COLUMN: error: MESSAGE [RULE]", then, with
// show_source and an excerpt of its file, the source around it and a caret under it.
std::string FindingText(const std::string& path, const Finding& f, const FindingPlace& place,
                        SourceExcerpt* excerpt, ReportStyle style);

// A file name as UTF-8: as it is when it is UTF-8, else decoded from code page 932 (U+FFFD for
// what is no character there).
std::string PathAsUtf8(std::string_view path);

// One finding as a JSON object on one line, valid UTF-8 whatever the bytes of the file name:
// "path" is the name as UTF-8, "path_hex" its exact bytes.
std::string FindingJson(const std::string& path, const Finding& f, const FindingPlace& place);

struct CheckCounts {
  std::size_t errors = 0, warnings = 0;
  std::size_t files = 0;               // checked
  std::size_t binary_skipped = 0;      // by a folder walk
  std::size_t not_scripts = 0;         // files a folder walk left out by their names
  std::size_t definition_folders = 0;  // shell and balloon folders a folder walk left out
  std::size_t unreadable = 0;          // paths that could not be read
  std::size_t not_loaded = 0;          // dictionaries of a ghost that its configuration leaves out
};

// "3 errors, 2 warnings in 14 files; 1 binary file skipped; 2 dictionaries not loaded; 1 path
// was not readable".
std::string CountsLine(const CheckCounts& counts);

}  // namespace ssp
