#include "ghost.h"

#include <algorithm>
#include <filesystem>

#include "text_position.h"

namespace ssp::ghost {

namespace {

// The SHIORI that a descript.txt's shiori file names, by its base name without case.
Shiori ShioriOfFile(std::string_view file) {
  const std::string stem =
      FoldedCase(std::filesystem::path(NameOf(Normalized(file))).stem().string());
  if (stem == "yaya" || stem == "aya5" || stem == "aya") return Shiori::kYaya;
  if (stem == "satori") return Shiori::kSatori;
  if (stem == "aosora") return Shiori::kAosora;
  return Shiori::kUnknown;
}

// The SHIORI of a ghost whose descript.txt names none that is known: Aosora's project file, or a
// YAYA or Satori configuration (which their readers take without a shiori line), tells.
Shiori ShioriOfFolder(Lookup& files, const std::string& master, bool named) {
  if (files.FindFile(Joined(master, "ghost.asproj"))) return Shiori::kAosora;
  if (named) return Shiori::kUnknown;
  for (const std::string_view config : {"yaya.txt", "aya5.txt", "aya.txt"})
    if (files.FindFile(Joined(master, config))) return Shiori::kYaya;
  if (files.FindFile(Joined(master, "satori_conf.txt"))) return Shiori::kSatori;
  return Shiori::kUnknown;
}

// Every file below folder, relative to it, not through links; in name order folder by folder.
void FilesBelow(const FileTree& tree, const std::string& folder, const std::string& prefix,
                std::vector<std::string>& files) {
  for (const Entry& e : tree.List(folder)) {
    const std::string relative = prefix.empty() ? e.name : prefix + "/" + e.name;
    if (e.kind == EntryKind::kFile)
      files.push_back(relative);
    else if (e.kind == EntryKind::kFolder && !e.link)
      FilesBelow(tree, Joined(folder, e.name), relative, files);
  }
}

// Each shell/NAME folder of the ghost folder root that holds a descript.txt.
std::vector<Shell> ShellsOf(Lookup& files, const std::string& root) {
  std::vector<Shell> shells;
  const std::optional<std::string> folder = files.FindFolder(Joined(root, "shell"));
  if (!folder) return shells;
  for (const Entry& e : files.Tree().List(*folder)) {
    if (e.kind != EntryKind::kFolder) continue;
    Shell shell;
    shell.folder = Joined(*folder, e.name);
    const std::optional<std::string> descript =
        files.FindFile(Joined(shell.folder, "descript.txt"));
    if (!descript) continue;
    const std::optional<std::string> bytes = files.Tree().Read(*descript);
    shell.name = Descript::Read(bytes.value_or("")).Value("name").value_or("");
    FilesBelow(files.Tree(), shell.folder, "", shell.files);
    shells.push_back(std::move(shell));
  }
  return shells;
}

// Where the ghost folder is: folder when it holds ghost/master, else two levels above a master
// folder that is named ghost/master (in the tree, or as the tree shows it on disk).
std::optional<std::string> RootOf(const FileTree& tree, const std::string& master,
                                  bool master_below) {
  if (master_below) return Joined(master, "../..");
  const std::filesystem::path shown = tree.Shown(master).lexically_normal();
  const std::filesystem::path parent = shown.parent_path();
  if (FoldedCase(shown.filename().string()) == "master" &&
      FoldedCase(parent.filename().string()) == "ghost")
    return Joined(master, "../..");
  return std::nullopt;
}

}  // namespace

std::string_view DialectNameOf(Shiori shiori) {
  switch (shiori) {
    case Shiori::kYaya:
      return "yaya";
    case Shiori::kSatori:
      return "satori";
    case Shiori::kAosora:
      return "aosora";
    case Shiori::kUnknown:
      break;
  }
  return "";
}

Ghost ReadGhost(const FileTree& tree, std::string_view folder) {
  Lookup files(tree);
  Ghost ghost;
  const std::optional<std::string> below = files.FindFolder(Joined(folder, "ghost/master"));
  ghost.master = below.value_or(Normalized(folder));
  const std::optional<std::string> root = RootOf(tree, ghost.master, below.has_value());
  ghost.has_root = root.has_value();
  ghost.root = root.value_or("");

  if (const std::optional<std::string> descript =
          files.FindFile(Joined(ghost.master, "descript.txt"))) {
    ghost.descript_path = *descript;
    ghost.descript = Descript::Read(tree.Read(*descript).value_or(""));
  }
  const Descript& d = ghost.descript;
  ghost.charset = d.Value("charset").value_or("");
  ghost.name = d.Value("name").value_or("");
  ghost.sakura_name = d.Value("sakura.name").value_or("");
  ghost.kero_name = d.Value("kero.name").value_or("");
  ghost.shiori_file = ShioriOf(d).value_or("");

  ghost.shiori = ShioriOfFile(ghost.shiori_file);
  if (ghost.shiori == Shiori::kUnknown)
    ghost.shiori = ShioriOfFolder(files, ghost.master, !ghost.shiori_file.empty());
  ghost.dialect = DialectNameOf(ghost.shiori);

  const dialects::Dialect* dialect =
      ghost.dialect.empty() ? nullptr : dialects::DialectNamed(ghost.dialect);
  if (dialect != nullptr) {
    ghost.dictionaries = dialect->DiscoverIn(files, ghost.master);
    if (!ghost.dictionaries) ghost.dictionaries_note = "its dialect finds no configuration";
  } else if (ghost.shiori != Shiori::kUnknown) {
    ghost.dictionaries_note = "known SHIORI, no reader yet";
  } else {
    ghost.dictionaries_note = "no known SHIORI";
  }

  if (ghost.has_root) ghost.shells = ShellsOf(files, ghost.root);
  ghost.warnings = files.Warnings();
  return ghost;
}

std::optional<dialects::TextEncoding> EncodingOfBytes(std::string_view bytes,
                                                      std::string_view charset) {
  if (!charset.empty()) return dialects::EncodingOfCharset(charset);
  if (bytes.starts_with("\xEF\xBB\xBF")) return dialects::TextEncoding::kUtf8;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return std::nullopt;
  return IsValidUtf8(bytes) ? dialects::TextEncoding::kUtf8 : dialects::TextEncoding::kCp932;
}

std::optional<dialects::TextEncoding> EncodingOfFile(const Ghost& ghost, const FileTree& tree,
                                                     std::string_view path,
                                                     std::string_view bytes) {
  if (ghost.dictionaries) {
    const std::filesystem::path shown = tree.Shown(path);
    for (const dialects::GhostFile& f : ghost.dictionaries->loaded)
      if (f.path == shown) return f.encoding;
  }
  if (path == ghost.descript_path) return EncodingOfBytes(bytes, ghost.charset);
  // Another descript.txt names its charset in any line, a shell's definition file in its first.
  const std::string_view lines =
      FoldedCase(NameOf(path)) == "descript.txt" ? bytes : bytes.substr(0, bytes.find('\n'));
  const Descript own = Descript::Read(lines);
  return EncodingOfBytes(bytes, own.Value("charset").value_or(""));
}

}  // namespace ssp::ghost
