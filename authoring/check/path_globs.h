// Glob patterns over relative paths, for choosing the files of a folder walk.
#pragma once

#include <string>
#include <string_view>

namespace ssp {

// Whether glob matches path whole. Both use "/" between folders. "*" matches any run of
// characters within one folder name, "?" one character but "/", "[abc]", "[a-z]" and "[!abc]"
// one character of (or not of) a set, "**" as a whole folder name any number of folders (none
// too), and every other byte itself.
bool GlobMatches(std::string_view glob, std::string_view path);

// Whether glob chooses the file at path (relative to a walked folder, "/" between folders): a
// glob without "/" is matched against each folder name and the file name ("*.bak", "old"), a
// glob with one against the path and each of its leading folders ("dialogue/**", "old/a.txt").
// So a glob that names a folder chooses every file below it.
bool GlobChooses(std::string_view glob, std::string_view path);

}  // namespace ssp
