#include "folder_walk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ssp {

namespace fs = std::filesystem;

namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of the "type," line of a descript.txt or install.txt in folder, lowercased; empty
// when there is none. Only the file's first 8 KiB are read: the line stands near the top.
std::string DeclaredType(const fs::path& folder, const char* file) {
  std::ifstream in(folder / file, std::ios::binary);
  if (!in) return {};
  std::string head(8192, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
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

// A ghost's top folder: it holds ghost/master, or says it is a ghost.
bool IsGhostFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / "ghost" / "master", ec) ||
         DeclaredType(folder, "descript.txt") == "ghost" ||
         DeclaredType(folder, "install.txt") == "ghost";
}

// Whether a folder found below a walk's start holds definitions rather than scripts.
bool IsDefinitionFolder(const fs::path& folder, bool in_ghost_folder) {
  const std::string name = Lowercase(folder.filename().string());
  if (in_ghost_folder && (name == "shell" || name == "balloon")) return true;
  const std::string type = DeclaredType(folder, "descript.txt");
  return type == "shell" || type == "balloon";
}

bool IsHidden(const fs::path& name) {
  const std::string s = name.filename().string();
  return !s.empty() && s[0] == '.' && s != "." && s != "..";
}

// Every regular file under folder whose path below it holds no hidden entry, sorted. A folder
// or entry that cannot be read is appended to problems, and the walk goes on with the rest.
std::vector<std::string> FilesUnder(const fs::path& folder, std::vector<std::string>& problems,
                                    WalkSkips& skips) {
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
        if (IsDefinitionFolder(it->path(), ghost_folder))
          ++skips.definition_folders;
        else
          folders.push_back(it->path());
      } else if (fs::is_regular_file(status)) {
        files.push_back(it->path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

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
      for (std::string& file : FilesUnder(path, problems, skipped))
        if (!keep || keep(file, fs::path(file).lexically_relative(path).generic_string()))
          scripts.push_back(
              {file, file, true, IsNotScriptName(fs::path(file).filename().string())});
    } else {
      scripts.push_back({path, path, false});
    }
  }
  return scripts;
}

}  // namespace ssp
