// The shells of the ghosts that a check meets, each ghost's read once: what its scripts are
// checked against, and the findings of its shells' definition files (surfaces*.txt, alias.txt).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_config.h"
#include "check_file.h"
#include "file_tree.h"
#include "shell_check.h"

namespace ssp {

// One ghost's shells as read.
struct GhostShells {
  std::filesystem::path root;  // the ghost folder (which holds ghost/master), as the finder keys it
  std::vector<ghost::Shell> shells;  // as the ghost lists them
  ShellUse use;  // what scripts are checked against; no shells: nothing to check
  // The findings of each definition file, by its path (absolute and normal on disk, the tree's
  // own in a tree), with offsets into its bytes.
  std::map<std::filesystem::path, ShellFileFindings> definitions;
  // The version of each file that was read for the shells (their definition files and
  // descript.txt), to tell when they must be read again.
  std::vector<std::pair<std::string, std::string>> versions;
};

// The check that the shells of a ghost add to each of its scripts, under levels: none when the
// ghost has no shell or every rule of what scripts ask of shells is off (then it costs nothing).
GhostScriptCheck ShellScriptCheck(const GhostShells* shells, const RuleLevels& levels,
                                  ScanSwitches switches);

// Finds the ghost folder at or above a file and reads its shells once.
class ShellFinder {
 public:
  // Something that differs when the file at path changes; empty: never read again.
  using Version = std::function<std::string(const std::string& path)>;

  // Ghosts on disk (tree null), or in tree, which outlives the finder.
  explicit ShellFinder(const ghost::FileTree* tree = nullptr, Version version = nullptr);

  // The shells of the ghost whose folder is the nearest at or above file's folder (a folder
  // that holds ghost/master, found without case); null when file is in no ghost or its ghost has
  // no shell. With fresh, a ghost whose shell files changed since they were read is read again.
  const GhostShells* For(const std::filesystem::path& file, bool fresh = false);

  // The path under which the finder knows file: absolute and normal on disk, the tree's own in a
  // tree.
  std::filesystem::path Key(const std::filesystem::path& file) const;

  // The findings of a definition file whose text an editor holds (UTF-8) in place of its file:
  // its shell read again with that text; none when path is no definition file of a ghost's
  // shell.
  std::optional<ShellFileFindings> CheckOpenDefinition(const std::filesystem::path& path,
                                                       std::string_view text);

 private:
  std::optional<std::filesystem::path> RootAbove(const std::filesystem::path& file);
  bool IsGhostFolder(const std::filesystem::path& folder);
  std::unique_ptr<GhostShells> Read(const std::filesystem::path& root) const;
  bool Changed(const GhostShells& shells) const;

  const ghost::FileTree* tree_;
  Version version_;
  std::map<std::filesystem::path, bool> ghost_folder_;  // of each folder looked at
  std::map<std::filesystem::path, std::unique_ptr<GhostShells>> by_root_;
};

}  // namespace ssp
