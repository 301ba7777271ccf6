#include "folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ssp {

namespace fs = std::filesystem;

namespace {

bool IsHidden(const fs::path& name) {
  const std::string s = name.filename().string();
  return !s.empty() && s[0] == '.' && s != "." && s != "..";
}

// Every regular file under folder whose path below it holds no hidden entry, sorted. A folder
// or entry that cannot be read is appended to problems, and the walk goes on with the rest.
std::vector<std::string> FilesUnder(const fs::path& folder, std::vector<std::string>& problems) {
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
        if (!it->is_symlink(type_ec)) folders.push_back(it->path());
      } else if (fs::is_regular_file(status)) {
        files.push_back(it->path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<ScriptFile> CollectScripts(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems, const KeepFile& keep) {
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
      for (std::string& file : FilesUnder(path, problems))
        if (!keep || keep(file, fs::path(file).lexically_relative(path).generic_string()))
          scripts.push_back({file, file, true});
    } else {
      scripts.push_back({path, path, false});
    }
  }
  return scripts;
}

}  // namespace ssp
