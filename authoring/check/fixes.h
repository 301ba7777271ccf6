// The edits that findings carry, applied to a file's bytes, shown as a unified diff, and written
// back so that an interrupted run leaves either the old file or the new one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"

namespace ssp {

// The safe edits of findings in file order; an edit that overlaps one before it (or inserts at
// the same place) is left for a later run.
std::vector<Edit> SafeEdits(const std::vector<Finding>& findings);

// file with edits (in file order, not overlapping) made; every other byte as it was.
std::string ApplyEdits(std::string_view file, const std::vector<Edit>& edits);

// Appends a line of the file (without its LF) to a diff as it is to be shown.
using DiffLineText = std::function<void(std::string& out, std::string_view line)>;

// What the edits change in file as a unified diff ("--- PATH", "+++ PATH", hunks with three
// lines of context; lines end at LF as diff and patch see them); empty without edits. Each line
// of the file is written by text (if given), else as its bytes.
std::string UnifiedDiff(const std::string& path, std::string_view file,
                        const std::vector<Edit>& edits, const DiffLineText& text = nullptr);

// Replaces the file at path (the file a symbolic link names, for a link) with bytes: written to
// a temporary file in the same folder with the file's permissions, flushed to the disk and then
// renamed over it. Raises std::runtime_error naming the path and the system's reason.
void WriteThroughRename(const std::string& path, std::string_view bytes);

}  // namespace ssp
