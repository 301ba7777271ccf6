#include "folder_walk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "file_tree.h"

namespace ssp {

namespace fs = std::filesystem;

namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// How much of a descript.txt or install.txt is read for its "type," line, which stands near the
// top.
constexpr std::size_t kTypeLineReach = 8192;

// The value of the "type," line in the start of a descript.txt or install.txt, lowercased; empty
// when there is none.
std::string DeclaredTypeIn(std::string_view head) {
  head = head.substr(0, std::min(head.size(), kTypeLineReach));
  for (std::size_t begin = 0; begin < head.size();) {
    std::size_t end = head.find('\n', begin);
    if (end == std::string::npos) end = head.size();
    std::string_view line = std::string_view(head).substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > 5 && Lowercase(line.substr(0, 5)) == "type,")
      return Lowercase(line.substr(5));
    begin = end + 1;
  }
  return {};
}

// The value of the "type," line of a descript.txt or install.txt in folder (see DeclaredTypeIn).
std::string DeclaredType(const fs::path& folder, const char* file) {
  std::ifstream in(folder / file, std::ios::binary);
  if (!in) return {};
  std::string head(kTypeLineReach, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return DeclaredTypeIn(head);
}

// A ghost's top folder: it holds ghost/master, or says it is a ghost. declared_type gives the
// type line of a file in the folder.
template <typename DeclaredTypeOf>
bool IsGhostFolder(bool holds_master, const DeclaredTypeOf& declared_type) {
  return holds_master || declared_type("descript.txt") == "ghost" ||
         declared_type("install.txt") == "ghost";
}

bool IsGhostFolder(const fs::path& folder) {
  std::error_code ec;
  return IsGhostFolder(fs::is_directory(folder / "ghost" / "master", ec),
                       [&](const char* file) { return DeclaredType(folder, file); });
}

// Whether a folder of that name found below a walk's start holds definitions rather than
// scripts, by its descript.txt's type line.
bool IsDefinitionFolder(std::string_view folder_name, bool in_ghost_folder,
                        std::string_view descript_type) {
  const std::string name = Lowercase(folder_name);
  if (in_ghost_folder && (name == "shell" || name == "balloon")) return true;
  return descript_type == "shell" || descript_type == "balloon";
}

bool IsDefinitionFolder(const fs::path& folder, bool in_ghost_folder) {
  return IsDefinitionFolder(folder.filename().string(), in_ghost_folder,
                            DeclaredType(folder, "descript.txt"));
}

bool IsHiddenName(std::string_view s) { return !s.empty() && s[0] == '.' && s != "." && s != ".."; }

bool IsHidden(const fs::path& name) { return IsHiddenName(name.filename().string()); }

// The type line of the file at path in tree; empty when it is none.
std::string DeclaredTypeInTree(const ghost::FileTree& tree, const std::string& path) {
  const std::optional<std::string> bytes = tree.Read(path);
  return bytes ? DeclaredTypeIn(*bytes) : std::string();
}

// The name of a shell's definition file, as ReadShell takes them: surfaces*.txt and alias.txt,
// in any case.
bool IsShellDefinitionName(std::string_view name) {
  const std::string lower = Lowercase(name);
  return (lower.starts_with("surfaces") && lower.ends_with(".txt")) || lower == "alias.txt";
}

// The definition files of each shell in the shell folder of a ghost (shell/NAME/ that holds a
// descript.txt), which the check reads as the shell's, not as scripts. Hidden entries and links
// to folders are left out as the walk leaves them.
void ShellDefinitionsIn(const fs::path& shell_folder, std::vector<std::string>& files,
                        std::set<std::string>& definitions) {
  std::error_code ec;
  for (fs::directory_iterator it(shell_folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsHidden(it->path()) || it->is_symlink(ec) || !it->is_directory(ec)) continue;
    std::vector<std::string> found;
    bool has_descript = false;
    std::error_code inner;
    for (fs::directory_iterator f(it->path(), inner), fend; !inner && f != fend;
         f.increment(inner)) {
      const std::string name = f->path().filename().string();
      if (!f->is_regular_file(inner)) continue;
      has_descript = has_descript || Lowercase(name) == "descript.txt";
      if (!IsHidden(f->path()) && IsShellDefinitionName(name)) found.push_back(f->path().string());
    }
    if (!has_descript) continue;
    for (std::string& file : found) {
      definitions.insert(file);
      files.push_back(std::move(file));
    }
  }
}

// Every regular file under folder whose path below it holds no hidden entry, sorted, and the
// definition files of the shells of each ghost folder in it (also in definitions). A folder
// or entry that cannot be read is appended to problems, and the walk goes on with the rest.
std::vector<std::string> FilesUnder(const fs::path& folder, std::vector<std::string>& problems,
                                    WalkSkips& skips, std::set<std::string>& definitions) {
  std::vector<std::string> files;
  std::vector<fs::path> folders = {folder};
  while (!folders.empty()) {
    const fs::path here = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(here, ec);
    if (ec) {
      problems.push_back("cannot read " + here.string() + ": " + ec.message());
      continue;
    }
    const bool ghost_folder = IsGhostFolder(here);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) {
        problems.push_back("cannot read " + here.string() + ": " + ec.message());
        break;
      }
      if (IsHidden(it->path())) continue;
      std::error_code type_ec;
      const fs::file_status status = it->status(type_ec);
      if (type_ec) {
        problems.push_back("cannot read " + it->path().string() + ": " + type_ec.message());
      } else if (fs::is_directory(status)) {
        // A link to a folder is followed only when it is not a link: no walk in circles.
        if (it->is_symlink(type_ec)) continue;
        if (IsDefinitionFolder(it->path(), ghost_folder)) {
          ++skips.definition_folders;
          if (Lowercase(it->path().filename().string()) == "shell" &&
              fs::is_directory(here / "ghost" / "master", type_ec))
            ShellDefinitionsIn(it->path(), files, definitions);
        } else
          folders.push_back(it->path());
      } else if (fs::is_regular_file(status)) {
        files.push_back(it->path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The definition files of each shell of the shell folder at shell_folder in tree, as
// ShellDefinitionsIn finds them on disk.
void ShellDefinitionsInTree(const ghost::FileTree& tree, const std::string& shell_folder,
                            std::vector<std::string>& files, std::set<std::string>& definitions) {
  for (const ghost::Entry& shell : tree.List(shell_folder)) {
    if (IsHiddenName(shell.name) || shell.link || shell.kind != ghost::EntryKind::kFolder) continue;
    const std::string here = ghost::Joined(shell_folder, shell.name);
    std::vector<std::string> found;
    bool has_descript = false;
    for (const ghost::Entry& f : tree.List(here)) {
      if (f.kind != ghost::EntryKind::kFile) continue;
      has_descript = has_descript || Lowercase(f.name) == "descript.txt";
      if (!IsHiddenName(f.name) && IsShellDefinitionName(f.name))
        found.push_back(ghost::Joined(here, f.name));
    }
    if (!has_descript) continue;
    for (std::string& file : found) {
      definitions.insert(file);
      files.push_back(std::move(file));
    }
  }
}

}  // namespace

std::vector<ScriptFile> CollectScriptsIn(const ghost::FileTree& tree, std::string_view folder,
                                         WalkSkips* skips) {
  WalkSkips unused;
  WalkSkips& skipped = skips != nullptr ? *skips : unused;
  std::set<std::string> definitions;
  std::vector<std::string> files;
  std::vector<std::string> folders = {ghost::Normalized(folder)};
  while (!folders.empty()) {
    const std::string here = std::move(folders.back());
    folders.pop_back();
    const auto type_of = [&](const char* file) {
      return DeclaredTypeInTree(tree, ghost::Joined(here, file));
    };
    const bool ghost_folder = IsGhostFolder(
        tree.KindOf(ghost::Joined(here, "ghost/master")) == ghost::EntryKind::kFolder, type_of);
    for (const ghost::Entry& entry : tree.List(here)) {
      if (IsHiddenName(entry.name)) continue;
      const std::string path = ghost::Joined(here, entry.name);
      if (entry.kind == ghost::EntryKind::kFolder) {
        if (entry.link) continue;
        if (IsDefinitionFolder(entry.name, ghost_folder,
                               DeclaredTypeInTree(tree, ghost::Joined(path, "descript.txt")))) {
          ++skipped.definition_folders;
          if (Lowercase(entry.name) == "shell" &&
              tree.KindOf(ghost::Joined(here, "ghost/master")) == ghost::EntryKind::kFolder)
            ShellDefinitionsInTree(tree, path, files, definitions);
        } else
          folders.push_back(path);
      } else if (entry.kind == ghost::EntryKind::kFile) {
        files.push_back(path);
      }
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<ScriptFile> scripts;
  scripts.reserve(files.size());
  for (std::string& file : files)
    scripts.push_back(
        {file, file, true, IsNotScriptName(ghost::NameOf(file)), definitions.contains(file)});
  return scripts;
}

bool IsNotScriptName(std::string_view file_name) {
  static constexpr std::array<std::string_view, 6> kNames = {
      "descript.txt", "install.txt",  "delete.txt",
      "updates.txt",  "updates2.dau", "developer_options.txt"};
  static constexpr std::array<std::string_view, 5> kPrefixes = {"readme", "license", "licence",
                                                                "changelog", "thumbnail"};
  const std::string name = Lowercase(file_name);
  if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return true;
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [&name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::vector<ScriptFile> CollectScripts(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems, const KeepFile& keep,
                                       WalkSkips* skips) {
  WalkSkips unused;
  WalkSkips& skipped = skips != nullptr ? *skips : unused;
  std::vector<ScriptFile> scripts;
  for (const std::string& path : paths) {
    if (path == "-") {
      scripts.push_back({"<stdin>", "-", false});
      continue;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
      problems.push_back("cannot read " + path + ": " + ec.message());
    } else if (fs::is_directory(status)) {
      std::set<std::string> definitions;
      for (std::string& file : FilesUnder(path, problems, skipped, definitions))
        if (!keep || keep(file, fs::path(file).lexically_relative(path).generic_string()))
          scripts.push_back({file, file, true, IsNotScriptName(fs::path(file).filename().string()),
                             definitions.contains(file)});
    } else {
      scripts.push_back({path, path, false});
    }
  }
  return scripts;
}

}  // namespace ssp
