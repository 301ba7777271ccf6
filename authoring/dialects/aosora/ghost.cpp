#include <algorithm>
#include <set>

#include "aosora.h"
#include "descript.h"
#include "file_tree.h"
#include "ghost_discovery.h"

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
  const std::optional<std::string> shiori = DescriptShiori(files, master);
  if (!shiori) return std::nullopt;
  const std::string stem = ShioriStem(*shiori);
  if (stem == "aosora") return true;
  if (std::find(std::begin(kOtherShioris), std::end(kOtherShioris), stem) !=
      std::end(kOtherShioris))
    return false;
  return std::nullopt;
}

}  // namespace

std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder) {
  const std::string master = MasterFolder(files, folder);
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
      ghost.problems.push_back(
          DoesNotExist(files.Tree().Shown(written), "ghost.asproj lists this file"));
      continue;
    }
    if (seen.insert(*found).second)
      ghost.loaded.push_back({files.Tree().Shown(*found), TextEncoding::kUtf8, ""});
  }
  ListNotLoaded(files.Tree(), master, IsSource, ghost);
  ghost.warnings = files.Warnings();
  return ghost;
}

}  // namespace ssp::dialects::aosora
