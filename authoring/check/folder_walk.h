// The scripts that the paths given to `ssparse check` name: files as they are, folders walked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ssp::ghost {
class FileTree;
}

namespace ssp {

// A script to check: the name shown in findings and where to read it ("-" for standard input).
struct ScriptFile {
  std::string name;
  std::string path;
  bool found_in_folder;  // a folder walk skips binary files; a file named is always checked
  // Found by a folder walk under a name that IsNotScriptName gives: checked only where a
  // ghost's configuration loads it as a dictionary.
  bool named_as_no_script = false;
  // Found by a folder walk as a definition file of a ghost's shell (shell/NAME/surfaces*.txt,
  // alias.txt): checked as its shell reads it, or not at all.
  bool shell_definition = false;
};

// What a folder walk left out as holding no script, for the counts line.
struct WalkSkips {
  std::size_t not_scripts = 0;         // files whose names say so (descript.txt, readme.txt...)
  std::size_t definition_folders = 0;  // a ghost's shell/ and balloon/, a shell's or balloon's
};

// Whether a file's name (case ignored) is one that a ghost ships beside its scripts and that
// holds none: descript.txt, install.txt, delete.txt, updates.txt, updates2.dau,
// developer_options.txt, thumbnail.*, and readme*, license*, licence* and changelog* of any
// extension.
bool IsNotScriptName(std::string_view file_name);

// The files that paths name, in the order given: a file as it is, "-" for standard input, a
// folder as every regular file below it whose path holds no hidden entry, sorted by path.
// Every path or folder that cannot be read is appended to problems as a message. A file found
// in a folder is taken only when keep (if given) says so of it, its path and its path relative
// to the folder named ("/" between folders); one that IsNotScriptName names is marked so. A walk
// leaves out, and counts in skips (if given), the folders of definitions: shell/ and balloon/ of a
// ghost (a folder that holds ghost/master, or whose descript.txt or install.txt says type,ghost),
// and any folder whose descript.txt says type,shell or type,balloon. Of a folder that holds
// ghost/master, the definition files of its shells are taken, marked so.
using KeepFile = std::function<bool(const std::string& path, const std::string& relative)>;
std::vector<ScriptFile> CollectScripts(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems,
                                       const KeepFile& keep = nullptr, WalkSkips* skips = nullptr);

// The files below folder of tree (its own paths; "" for its root) that CollectScripts takes in
// a walk of that folder on disk, by the same rules (a hidden entry and a folder of definitions
// left out, the folders counted in skips; a file that IsNotScriptName names marked so), sorted
// by path; each named by its path in the tree.
std::vector<ScriptFile> CollectScriptsIn(const ssp::ghost::FileTree& tree, std::string_view folder,
                                         WalkSkips* skips = nullptr);

}  // namespace ssp
