#include <algorithm>
#include <set>

#include "aosora.h"
#include "descript.h"
#include "file_tree.h"

namespace ssp::dialects::aosora {

namespace fs = std::filesystem;

namespace {

// The SHIORI names (base names in lower case) of the other dialects: a descript.txt that names
// one of them is no Aosora ghost, whatever else the folder holds.
constexpr std::string_view kOtherShioris[] = {"yaya", "aya5", "aya", "satori", "kawari"};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool IsSource(std::string_view name) {
  return ghost::FoldedCase(fs::path(name).extension().string()) == ".as";
}

// The files that a project file lists: each line that names a .as file, without a "//" comment.
// Lines of settings ("debug,0") name none.
std::vector<std::string> ProjectLines(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string> files;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    line = Trim(line.substr(0, line.find("//")));
    if (!line.empty() && line.find(',') == std::string_view::npos && IsSource(line))
      files.emplace_back(line);
  }
  return files;
}

// Whether the descript.txt of master names aosora.dll (true), another known SHIORI (false), or
// none or an unknown one (none).
std::optional<bool> NamesAosora(ghost::Lookup& files, const std::string& master) {
  const std::optional<std::string> found = files.FindFile(ghost::Joined(master, "descript.txt"));
  const std::optional<std::string> bytes =
      found ? files.Tree().Read(*found) : std::optional<std::string>();
  if (!bytes) return std::nullopt;
  const ghost::Descript descript = ghost::Descript::Read(*bytes);  // what shiori views
  const std::optional<std::string_view> shiori = ghost::ShioriOf(descript);
  if (!shiori) return std::nullopt;
  const std::string stem =
      ghost::FoldedCase(fs::path(ghost::NameOf(ghost::Normalized(*shiori))).stem().string());
  if (stem == "aosora") return true;
  if (std::find(std::begin(kOtherShioris), std::end(kOtherShioris), stem) !=
      std::end(kOtherShioris))
    return false;
  return std::nullopt;
}

// Every .as file under folder of the tree (not through links), as paths.
void SourcesIn(const ghost::FileTree& tree, const std::string& folder,
               std::vector<fs::path>& found) {
  for (const ghost::Entry& e : tree.List(folder)) {
    const std::string path = ghost::Joined(folder, e.name);
    if (e.kind == ghost::EntryKind::kFile && IsSource(e.name))
      found.push_back(tree.Shown(path));
    else if (e.kind == ghost::EntryKind::kFolder && !e.link)
      SourcesIn(tree, path, found);
  }
}

}  // namespace

std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder) {
  const std::string master =
      files.FindFolder(ghost::Joined(folder, "ghost/master")).value_or(ghost::Normalized(folder));
  const std::optional<bool> named = NamesAosora(files, master);
  const std::optional<std::string> project = files.FindFile(ghost::Joined(master, "ghost.asproj"));
  if (named == false || (!named && !project)) return std::nullopt;
  GhostFiles ghost;
  ghost.master = files.Tree().Shown(master);
  const std::optional<std::string> bytes =
      project ? files.Tree().Read(*project) : std::optional<std::string>();
  if (!bytes) {
    ghost.problems.push_back(files.Tree().Shown(ghost::Joined(master, "ghost.asproj")).string() +
                             ": Aosora reads its source files from this project file, which "
                             "cannot be read; list the .as files in it, one a line");
  }
  std::set<std::string> seen;
  for (const std::string& line : ProjectLines(bytes.value_or(""))) {
    const std::string written = ghost::Joined(master, line);
    const std::optional<std::string> found = files.FindFile(written);
    if (!found) {
      ghost.problems.push_back(files.Tree().Shown(written).string() +
                               ": ghost.asproj lists this file, which does not exist");
      continue;
    }
    if (seen.insert(*found).second)
      ghost.loaded.push_back({files.Tree().Shown(*found), TextEncoding::kUtf8, ""});
  }
  std::set<fs::path> loaded;
  for (const GhostFile& f : ghost.loaded) loaded.insert(f.path);
  std::vector<fs::path> sources;
  SourcesIn(files.Tree(), master, sources);
  std::sort(sources.begin(), sources.end());
  for (fs::path& f : sources)
    if (!loaded.contains(f)) ghost.not_loaded.push_back(std::move(f));
  ghost.warnings = files.Warnings();
  return ghost;
}

}  // namespace ssp::dialects::aosora
