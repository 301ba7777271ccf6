// The scripts that the paths given to `ssparse check` name: files as they are, folders walked.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ssp {

// A script to check: the name shown in findings and where to read it ("-" for standard input).
struct ScriptFile {
  std::string name;
  std::string path;
  bool found_in_folder;  // a folder walk skips binary files; a file named is always checked
};

// The files that paths name, in the order given: a file as it is, "-" for standard input, a
// folder as every regular file below it whose path holds no hidden entry, sorted by path.
// Every path or folder that cannot be read is appended to problems as a message. A file found
// in a folder is taken only when keep (if given) says so of it, its path and its path relative
// to the folder named ("/" between folders).
using KeepFile = std::function<bool(const std::string& path, const std::string& relative)>;
std::vector<ScriptFile> CollectScripts(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems,
                                       const KeepFile& keep = nullptr);

}  // namespace ssp
