#include <algorithm>
#include <set>

#include "descript.h"
#include "file_tree.h"
#include "ghost_discovery.h"
#include "satori.h"
#include "text_encoding.h"
#include "text_position.h"

namespace ssp::dialects::satori {

namespace fs = std::filesystem;

namespace {

// What satori_conf.txt's ＊初期化 sets for where the dictionaries are, where it sets it with a
// value written out (one computed with （…） is not known before Satori runs).
struct DictionarySettings {
  std::vector<std::string> folders;  // ＄辞書フォルダ, comma-separated; none: the master folder
  std::string prefix = "dic";        // ＄辞書接頭辞
  std::string extension = ".txt";  // ＄辞書拡張子
};

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// bytes as UTF-8: converted from code page 932 unless they are UTF-8 already (a byte order mark
// dropped), so that the settings can be matched by their UTF-8 names.
std::string AsUtf8(std::string_view bytes, bool utf8) {
  if (bytes.starts_with(kUtf8Bom)) return std::string(bytes.substr(kUtf8Bom.size()));
  if (utf8 || IsValidUtf8(bytes)) return std::string(bytes);
  return Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(bytes);
}

// The settings of ＊初期化 that place the dictionaries; warnings gets a sentence for each that is
// computed, which is read as its default.
DictionarySettings SettingsOfConf(std::string_view text, const std::string& shown,
                                  std::vector<std::string>& warnings) {
  DictionarySettings settings;
  bool in_init = false;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string_view line = TrimLine(text.substr(from, end - from));
    from = end + 1;
    if (line.starts_with("＊") || line.starts_with("＠")) {
      in_init = line.substr(0, line.find('\t')) == "＊初期化";
      continue;
    }
    if (!in_init || !line.starts_with("＄")) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, tab);
    const std::string_view value = TrimLine(line.substr(tab + 1));
    const bool known = name == "＄辞書フォルダ" || name == "＄辞書接頭辞" || name == "＄辞書拡張子";
    if (!known) continue;
    if (value.find("（") != std::string_view::npos) {
      warnings.push_back(shown + ": " + std::string(name) +
                         " is computed when Satori runs; its default is read instead");
      continue;
    }
    if (name == "＄辞書接頭辞") {
      settings.prefix = value;
    } else if (name == "＄辞書拡張子") {
      settings.extension.assign(value);
      if (!value.empty() && !value.starts_with('.')) settings.extension.insert(0, 1, '.');
    } else {
      settings.folders.clear();
      for (std::size_t at = 0; at <= value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        const std::string_view folder = TrimLine(value.substr(at, comma - at));
        if (!folder.empty()) settings.folders.emplace_back(folder);
        at = comma + 1;
      }
    }
  }
  return settings;
}

// Whether name (a file's name) is prefix*extension, without case as the file system compares.
bool IsDictionaryName(std::string_view name, const DictionarySettings& settings,
                      std::string_view extension) {
  const std::string folded = ghost::FoldedCase(name);
  const std::string prefix = ghost::FoldedCase(settings.prefix);
  const std::string ext = ghost::FoldedCase(extension);
  return folded.size() >= prefix.size() + ext.size() && folded.starts_with(prefix) &&
         folded.ends_with(ext);
}

// satori_bootconf.txt's word on whether a kind of file is UTF-8 (is_utf8_all, or the kind's own
// key: is_utf8_dic, is_utf8_replace).
bool BootconfSaysUtf8(const ghost::Descript& bootconf, std::string_view key) {
  const auto yes = [&](std::string_view k) {
    const std::optional<std::string_view> v = bootconf.Value(k);
    return v &&
           (ghost::FoldedCase(ghost::FirstField(*v)) == "true" || ghost::FirstField(*v) == "1");
  };
  return yes("is_utf8_all") || yes(key);
}

// The encoding of a file that Satori reads: UTF-8 when the boot configuration says so, or when
// it begins with a byte order mark or is valid UTF-8; else code page 932.
TextEncoding EncodingOf(std::string_view bytes, bool utf8) {
  return utf8 || bytes.starts_with(kUtf8Bom) || IsValidUtf8(bytes) ? TextEncoding::kUtf8
                                                                   : TextEncoding::kCp932;
}

bool NamesSatori(ghost::Lookup& files, const std::string& master) {
  const std::optional<std::string> shiori = DescriptShiori(files, master);
  if (!shiori) return files.FindFile(ghost::Joined(master, "satori_conf.txt")).has_value();
  return ShioriStem(*shiori) == "satori";
}

class GhostReader {
 public:
  GhostReader(ghost::Lookup& files, std::string master, GhostFiles& ghost)
      : files_(files), master_(std::move(master)), ghost_(ghost) {}

  void Read() {
    ReadBootconf();
    for (const char* name : {"replace.txt", "replace_after.txt"})
      if (const std::optional<std::string> path = files_.FindFile(ghost::Joined(master_, name)))
        Load(*path, BootconfSaysUtf8(bootconf_, "is_utf8_replace"));
    const DictionarySettings settings = ReadConf();
    std::vector<std::string> folders;
    for (const std::string& f : settings.folders) {
      if (const std::optional<std::string> found = files_.FindFolder(ghost::Joined(master_, f)))
        folders.push_back(*found);
      else
        ghost_.problems.push_back(
            DoesNotExist(Shown(ghost::Joined(master_, f)), "＄辞書フォルダ names this folder"));
    }
    if (settings.folders.empty()) folders.push_back(master_);
    for (const std::string& folder : folders) {
      for (const ghost::Entry& e : files_.Tree().List(folder)) {
        if (e.kind != ghost::EntryKind::kFile) continue;
        const std::string path = ghost::Joined(folder, e.name);
        if (IsDictionaryName(e.name, settings, settings.extension))
          Load(path, BootconfSaysUtf8(bootconf_, "is_utf8_dic"));
        else if (IsDictionaryName(e.name, settings, ".sat"))
          ghost_.problems.push_back(EncryptedDictionary(Shown(path), ".sat"));
      }
    }
    ListNotLoaded(
        files_.Tree(), master_,
        [&settings](std::string_view name) { return IsDictionaryName(name, settings, ".txt"); },
        ghost_);
  }

 private:
  fs::path Shown(const std::string& path) const { return files_.Tree().Shown(path); }

  void ReadBootconf() {
    if (const std::optional<std::string> path =
            files_.FindFile(ghost::Joined(master_, "satori_bootconf.txt")))
      bootconf_ = ghost::Descript::Read(files_.Tree().Read(*path).value_or(""));
  }

  DictionarySettings ReadConf() {
    const std::optional<std::string> path =
        files_.FindFile(ghost::Joined(master_, "satori_conf.txt"));
    if (!path) return {};
    const std::string bytes = files_.Tree().Read(*path).value_or("");
    return SettingsOfConf(AsUtf8(bytes, BootconfSaysUtf8(bootconf_, "is_utf8_conf")),
                          Shown(*path).string(), ghost_.warnings);
  }

  void Load(const std::string& path, bool utf8) {
    const std::optional<std::string> bytes = files_.Tree().Read(path);
    if (!bytes) {
      ghost_.problems.push_back(CannotBeRead(Shown(path), "Satori reads this file"));
      return;
    }
    const TextEncoding encoding = EncodingOf(*bytes, utf8);
    ghost_.loaded.push_back({Shown(path), encoding, utf8 ? "UTF-8" : ""});
  }

  ghost::Lookup& files_;
  std::string master_;
  GhostFiles& ghost_;
  ghost::Descript bootconf_;
};

}  // namespace

bool IsReplaceFile(std::string_view path) {
  return ghost::FoldedCase(ghost::NameOf(ghost::Normalized(path))) == "replace.txt";
}

bool IsReplaceAfterFile(std::string_view path) {
  return ghost::FoldedCase(ghost::NameOf(ghost::Normalized(path))) == "replace_after.txt";
}

std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder) {
  const std::string master = MasterFolder(files, folder);
  if (!NamesSatori(files, master)) return std::nullopt;
  GhostFiles ghost;
  ghost.master = files.Tree().Shown(master);
  GhostReader(files, master, ghost).Read();
  const std::vector<std::string>& clashes = files.Warnings();
  ghost.warnings.insert(ghost.warnings.end(), clashes.begin(), clashes.end());
  return ghost;
}

}  // namespace ssp::dialects::satori
