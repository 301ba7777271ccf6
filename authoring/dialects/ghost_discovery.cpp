/*
 * Steps for locating a ghost's files that a dialect runs in order: the master folder first, then
 * the SHIORI its descript.txt names, whose stem tells whether the ghost is the dialect's own. Once
 * the dialect has filled in the loaded files, a walk of the master folder lists the dictionaries
 * left over. Lookups go through the ghost's Lookup and its tree, and the last functions only word
 * problems for the caller to record.
 */
#include "ghost_discovery.h"

#include <algorithm>
#include <set>
#include <vector>

#include "descript.h"

namespace ssp::dialects {

namespace fs = std::filesystem;

namespace {

// Every file under folder of the tree (not through links) whose name is_dictionary takes.
void FilesUnder(const ghost::FileTree& tree, const std::string& folder,
                const std::function<bool(std::string_view)>& is_dictionary,
                std::vector<fs::path>& found) {
  for (const ghost::Entry& e : tree.List(folder)) {
    const std::string path = ghost::Joined(folder, e.name);
    // A linked folder is not entered, so a link back to a parent cannot make the recursion
    // endless.
    if (e.kind == ghost::EntryKind::kFile && is_dictionary(e.name))
      found.push_back(tree.Shown(path));
    else if (e.kind == ghost::EntryKind::kFolder && !e.link)
      FilesUnder(tree, path, is_dictionary, found);
  }
}

}  // namespace

std::string MasterFolder(ghost::Lookup& files, std::string_view folder) {
  return files.FindFolder(ghost::Joined(folder, "ghost/master"))
      .value_or(ghost::Normalized(folder));
}

std::optional<std::string> DescriptShiori(ghost::Lookup& files, const std::string& master) {
  const std::optional<std::string> found = files.FindFile(ghost::Joined(master, "descript.txt"));
  const std::optional<std::string> bytes =
      found ? files.Tree().Read(*found) : std::optional<std::string>();
  if (!bytes) return std::nullopt;
  const ghost::Descript descript = ghost::Descript::Read(*bytes);
  const std::optional<std::string_view> shiori = ghost::ShioriOf(descript);
  if (!shiori) return std::nullopt;
  // Copied, because the view must not outlive the local descript.
  return std::string(*shiori);
}

std::string ShioriStem(std::string_view shiori) {
  // Only the last extension goes: "bin/Satori.v2.dll" gives "satori.v2", which does not equal
  // "satori".
  return ghost::FoldedCase(fs::path(ghost::NameOf(ghost::Normalized(shiori))).stem().string());
}

void ListNotLoaded(const ghost::FileTree& tree, const std::string& master,
                   const std::function<bool(std::string_view name)>& is_dictionary,
                   GhostFiles& ghost) {
  // Paths are compared exactly, so ghost.loaded must be complete and hold paths in the form that
  // tree.Shown gives.
  std::set<fs::path> loaded;
  for (const GhostFile& f : ghost.loaded) loaded.insert(f.path);
  std::vector<fs::path> found;
  FilesUnder(tree, master, is_dictionary, found);
  std::sort(found.begin(), found.end());
  ghost.not_loaded.clear();
  for (fs::path& f : found)
    if (!loaded.contains(f)) ghost.not_loaded.push_back(std::move(f));
}

std::string DoesNotExist(const fs::path& shown, std::string_view named_by) {
  return shown.string() + ": " + std::string(named_by) + ", which does not exist";
}

std::string CannotBeRead(const fs::path& shown, std::string_view read_by) {
  return shown.string() + ": " + std::string(read_by) + ", which cannot be read";
}

std::string EncryptedDictionary(const fs::path& shown, std::string_view extension) {
  return shown.string() + ": an encrypted dictionary (" + std::string(extension) +
         "), which is not checked; check its source instead";
}

}  // namespace ssp::dialects
