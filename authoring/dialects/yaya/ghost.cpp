#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "descript.h"
#include "file_tree.h"
#include "ghost_discovery.h"
#include "yaya.h"

namespace ssp::dialects::yaya {

namespace fs = std::filesystem;

namespace {

// Files nested this deep in includes are not followed: a bound for configurations that include
// each other.
constexpr int kMaxIncludeDepth = 16;

// The SHIORI file names (without extension, in lower case) whose configuration this reads.
constexpr std::string_view kShioriNames[] = {"yaya", "aya5", "aya"};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// text without its byte order mark and its comments ("//" to the line end, "/* ... */").
std::string WithoutComments(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      i = std::min(text.find('\n', i), text.size());
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The comma-separated fields of each line, blanks around them dropped; empty lines left out.
std::vector<std::vector<std::string>> ConfigLines(std::string_view bytes) {
  std::vector<std::vector<std::string>> lines;
  const std::string text = WithoutComments(bytes);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (Trim(line).empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = line.find(',', from);
      fields.emplace_back(Trim(std::string_view(line).substr(from, comma - from)));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

// A dictionary by its extension, as dicdir and the count of files not loaded take them.
bool IsDic(std::string_view name) {
  return ghost::FoldedCase(fs::path(name).extension().string()) == ".dic";
}

struct Entry {
  std::string path;     // in the tree, as written (normalized)
  std::string charset;  // the line's own, or ""
  bool required;        // dic, not dicif
};

class ConfigReader {
 public:
  ConfigReader(ghost::Lookup& files, std::string master, GhostFiles& ghost)
      : files_(files), master_(std::move(master)), ghost_(ghost) {}

  void Read(const std::string& file, const std::string& base, int depth) {
    const std::optional<std::string> found = files_.FindFile(file);
    const std::optional<std::string> bytes =
        found ? files_.Tree().Read(*found) : std::optional<std::string>();
    if (!bytes) {
      ghost_.problems.push_back(CannotBeRead(Shown(file), "the configuration names this file"));
      return;
    }
    for (const std::vector<std::string>& f : ConfigLines(*bytes)) {
      const std::string command = ghost::FoldedCase(f[0]);
      const std::string value = f.size() > 1 ? f[1] : std::string();
      if (command == "dic" || command == "dicif") {
        entries_.push_back(
            {ghost::Joined(base, value), f.size() > 2 ? f[2] : "", command == "dic"});
      } else if (command == "dicdir") {
        Directory(ghost::Joined(base, value), depth);
      } else if (command == "include" && depth < kMaxIncludeDepth) {
        Read(ghost::Joined(master_, value), master_, depth + 1);
      } else if (command == "charset") {
        charset_ = value;
      } else if (command == "charset.dic") {
        dic_charset_ = value;
      }
    }
  }

  // The entries with their encodings, in order; each file once (two ways of writing one file,
  // in case or slashes, are one file, as the baseware sees it).
  void Finish() {
    const std::string fallback = !dic_charset_.empty() ? dic_charset_ : charset_;
    std::set<std::string> seen;
    for (const Entry& e : entries_) {
      const std::optional<std::string> found = files_.FindFile(e.path);
      if (!seen.insert(found.value_or(e.path)).second) continue;
      if (!found) {
        if (e.required)
          ghost_.problems.push_back(
              DoesNotExist(Shown(e.path), "the configuration loads this dictionary"));
        continue;
      }
      const fs::path path = Shown(*found);
      if (ghost::FoldedCase(path.extension().string()) == ".ayc") {
        ghost_.problems.push_back(EncryptedDictionary(path, ".ayc"));
        continue;
      }
      const std::string charset = !e.charset.empty() ? e.charset : fallback;
      const std::optional<TextEncoding> encoding =
          charset.empty() ? TextEncoding::kCp932 : EncodingOfCharset(charset);
      if (!encoding) {
        ghost_.problems.push_back(path.string() + ": charset " + charset +
                                  " is not one that is checked; save the dictionary as UTF-8 or "
                                  "Shift_JIS and name that charset");
        continue;
      }
      ghost_.loaded.push_back({path, *encoding, charset});
    }
  }

 private:
  fs::path Shown(const std::string& path) const { return files_.Tree().Shown(path); }

  // dicdir: the list of the folder's _loading_order.txt, with paths relative to the folder (its
  // lines beginning with "#" are comments), or else the folder's .dic files in name order.
  void Directory(const std::string& written, int depth) {
    const std::optional<std::string> dir = files_.FindFolder(written);
    if (!dir) return;
    if (const std::optional<std::string> order =
            files_.FindFile(ghost::Joined(*dir, "_loading_order.txt"))) {
      const std::optional<std::string> bytes = files_.Tree().Read(*order);
      std::string kept;
      std::istringstream in(bytes.value_or(""));
      for (std::string line; std::getline(in, line);)
        if (!Trim(line).starts_with("#")) kept += line + "\n";
      for (const std::vector<std::string>& f : ConfigLines(kept)) {
        const std::string command = ghost::FoldedCase(f[0]);
        const std::string value = f.size() > 1 ? f[1] : std::string();
        if (command == "dic" || command == "dicif")
          entries_.push_back(
              {ghost::Joined(*dir, value), f.size() > 2 ? f[2] : "", command == "dic"});
        else if (command == "dicdir" && depth < kMaxIncludeDepth)
          Directory(ghost::Joined(*dir, value), depth + 1);
      }
      return;
    }
    for (const ghost::Entry& e : files_.Tree().List(*dir))
      if (e.kind == ghost::EntryKind::kFile && IsDic(e.name))
        entries_.push_back({ghost::Joined(*dir, e.name), "", true});
  }

  ghost::Lookup& files_;
  std::string master_;
  GhostFiles& ghost_;
  std::vector<Entry> entries_;
  std::string charset_, dic_charset_;
};

// The configuration file that descript.txt's shiori line points to, when it names a YAYA
// SHIORI; "" when descript.txt names another SHIORI; none when it names none.
std::optional<std::string> ConfigOfDescript(ghost::Lookup& files, const std::string& master) {
  const std::optional<std::string> shiori = DescriptShiori(files, master);
  if (!shiori) return std::nullopt;
  const std::string dll = ghost::Joined(master, *shiori);
  const fs::path name(ghost::NameOf(dll));
  const std::string stem = ghost::FoldedCase(name.stem().string());
  if (std::find(std::begin(kShioriNames), std::end(kShioriNames), stem) == std::end(kShioriNames))
    return std::string();
  return ghost::Joined(ghost::FolderOf(dll), name.stem().string() + ".txt");
}

// A configuration in the folder, for a ghost whose descript.txt names no SHIORI.
std::optional<std::string> ConfigInFolder(ghost::Lookup& files, const std::string& master) {
  for (const std::string_view name : kShioriNames)
    if (std::optional<std::string> config =
            files.FindFile(ghost::Joined(master, std::string(name) + ".txt")))
      return config;
  return std::nullopt;
}

}  // namespace

std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder) {
  const std::string master = MasterFolder(files, folder);
  std::optional<std::string> config = ConfigOfDescript(files, master);
  if (config && config->empty()) return std::nullopt;
  if (!config) config = ConfigInFolder(files, master);
  if (!config) return std::nullopt;
  GhostFiles ghost;
  ghost.master = files.Tree().Shown(master);
  ConfigReader reader(files, master, ghost);
  reader.Read(*config, master, 0);
  reader.Finish();
  ListNotLoaded(files.Tree(), master, IsDic, ghost);
  ghost.warnings = files.Warnings();
  return ghost;
}

}  // namespace ssp::dialects::yaya
