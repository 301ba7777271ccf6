#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "yaya.h"

namespace ssp::dialects::yaya {

namespace fs = std::filesystem;

namespace {

// Files nested this deep in includes are not followed: a bound for configurations that include
// each other.
constexpr int kMaxIncludeDepth = 16;

// The SHIORI file names (without extension, in lower case) whose configuration this reads.
constexpr std::string_view kShioriNames[] = {"yaya", "aya5", "aya"};

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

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

// A path of the configuration, which may use "\" as Windows does, under base.
fs::path Resolve(const fs::path& base, std::string_view written) {
  std::string path(written);
  std::replace(path.begin(), path.end(), '\\', '/');
  return (base / path).lexically_normal();
}

// The encoding that a charset name means, matched without regard to case, "-" or "_"; none for
// one the checker does not read. "default" and "OSNative" are the system's code page, which for
// the ghosts this reads is code page 932.
std::optional<TextEncoding> EncodingNamed(std::string_view name) {
  std::string key;
  for (const char c : Lower(name))
    if (c != '-' && c != '_') key.push_back(c);
  if (key == "utf8") return TextEncoding::kUtf8;
  if (key == "shiftjis" || key == "sjis" || key == "cp932" || key == "ms932" ||
      key == "windows31j" || key == "default" || key == "osnative")
    return TextEncoding::kCp932;
  return std::nullopt;
}

struct Entry {
  fs::path path;
  std::string charset;  // the line's own, or ""
  bool required;        // dic, not dicif
};

class ConfigReader {
 public:
  ConfigReader(fs::path master, GhostFiles& ghost) : master_(std::move(master)), ghost_(ghost) {}

  void Read(const fs::path& file, const fs::path& base, int depth) {
    const std::optional<std::string> bytes = ReadFile(file);
    if (!bytes) {
      ghost_.problems.push_back(file.string() +
                                ": the configuration names this file, which cannot "
                                "be read");
      return;
    }
    for (const std::vector<std::string>& f : ConfigLines(*bytes)) {
      const std::string command = Lower(f[0]);
      const std::string value = f.size() > 1 ? f[1] : std::string();
      if (command == "dic" || command == "dicif") {
        entries_.push_back({Resolve(base, value), f.size() > 2 ? f[2] : "", command == "dic"});
      } else if (command == "dicdir") {
        Directory(Resolve(base, value), depth);
      } else if (command == "include" && depth < kMaxIncludeDepth) {
        Read(Resolve(master_, value), master_, depth + 1);
      } else if (command == "charset") {
        charset_ = value;
      } else if (command == "charset.dic") {
        dic_charset_ = value;
      }
    }
  }

  // The entries with their encodings, in order; each file once.
  void Finish() {
    const std::string fallback = !dic_charset_.empty() ? dic_charset_ : charset_;
    std::set<fs::path> seen;
    for (const Entry& e : entries_) {
      if (!seen.insert(e.path).second) continue;
      std::error_code error;
      if (!fs::is_regular_file(e.path, error)) {
        if (e.required)
          ghost_.problems.push_back(e.path.string() +
                                    ": the configuration loads this dictionary, "
                                    "which does not exist");
        continue;
      }
      if (Lower(e.path.extension().string()) == ".ayc") {
        ghost_.problems.push_back(e.path.string() +
                                  ": an encrypted dictionary (.ayc), which is not checked; check "
                                  "its source instead");
        continue;
      }
      const std::string charset = !e.charset.empty() ? e.charset : fallback;
      const std::optional<TextEncoding> encoding =
          charset.empty() ? TextEncoding::kCp932 : EncodingNamed(charset);
      if (!encoding) {
        ghost_.problems.push_back(e.path.string() + ": charset " + charset +
                                  " is not one that is checked; save the dictionary as UTF-8 or "
                                  "Shift_JIS and name that charset");
        continue;
      }
      ghost_.loaded.push_back({e.path, *encoding, charset});
    }
  }

 private:
  // dicdir: the list of the folder's _loading_order.txt, with paths relative to the folder (its
  // lines beginning with "#" are comments), or else the folder's .dic files in name order.
  void Directory(const fs::path& dir, int depth) {
    const fs::path order = dir / "_loading_order.txt";
    std::error_code error;
    if (fs::is_regular_file(order, error)) {
      const std::optional<std::string> bytes = ReadFile(order);
      std::string kept;
      std::istringstream in(bytes.value_or(""));
      for (std::string line; std::getline(in, line);)
        if (!Trim(line).starts_with("#")) kept += line + "\n";
      const fs::path list = order;
      for (const std::vector<std::string>& f : ConfigLines(kept)) {
        const std::string command = Lower(f[0]);
        const std::string value = f.size() > 1 ? f[1] : std::string();
        if (command == "dic" || command == "dicif")
          entries_.push_back({Resolve(dir, value), f.size() > 2 ? f[2] : "", command == "dic"});
        else if (command == "dicdir" && depth < kMaxIncludeDepth)
          Directory(Resolve(dir, value), depth + 1);
      }
      return;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, error))
      if (e.is_regular_file() && Lower(e.path().extension().string()) == ".dic")
        files.push_back(e.path().lexically_normal());
    std::sort(files.begin(), files.end());
    for (fs::path& f : files) entries_.push_back({std::move(f), "", true});
  }

  fs::path master_;
  GhostFiles& ghost_;
  std::vector<Entry> entries_;
  std::string charset_, dic_charset_;
};

// The configuration file that descript.txt's shiori line points to, when it names a YAYA
// SHIORI; "" when descript.txt names another SHIORI; none when it names none.
std::optional<fs::path> ConfigOfDescript(const fs::path& master) {
  const std::optional<std::string> descript = ReadFile(master / "descript.txt");
  if (!descript) return std::nullopt;
  for (const std::vector<std::string>& f : ConfigLines(*descript)) {
    if (Lower(f[0]) != "shiori" || f.size() < 2) continue;
    const fs::path dll = Resolve(master, f[1]);
    const std::string stem = Lower(dll.stem().string());
    if (std::find(std::begin(kShioriNames), std::end(kShioriNames), stem) == std::end(kShioriNames))
      return fs::path();
    return dll.parent_path() / (dll.stem().string() + ".txt");
  }
  return std::nullopt;
}

// A configuration in the folder, for a ghost whose descript.txt names no SHIORI.
std::optional<fs::path> ConfigInFolder(const fs::path& master) {
  for (const std::string_view name : kShioriNames) {
    const fs::path config = master / (std::string(name) + ".txt");
    std::error_code error;
    if (fs::is_regular_file(config, error)) return config;
  }
  return std::nullopt;
}

// Every .dic file under master, in name order.
std::vector<fs::path> DictionariesIn(const fs::path& master) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(master, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file() && Lower(it->path().extension().string()) == ".dic")
      files.push_back(it->path().lexically_normal());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::optional<GhostFiles> DiscoverGhost(const fs::path& folder) {
  std::error_code error;
  const fs::path master = fs::is_directory(folder / "ghost" / "master", error)
                              ? (folder / "ghost" / "master").lexically_normal()
                              : folder.lexically_normal();
  std::optional<fs::path> config = ConfigOfDescript(master);
  if (config && config->empty()) return std::nullopt;
  if (!config) config = ConfigInFolder(master);
  if (!config) return std::nullopt;
  GhostFiles ghost;
  ghost.master = master;
  ConfigReader reader(master, ghost);
  reader.Read(*config, master, 0);
  reader.Finish();
  std::set<fs::path> loaded;
  for (const GhostFile& f : ghost.loaded) loaded.insert(f.path);
  for (fs::path& f : DictionariesIn(master))
    if (!loaded.contains(f)) ghost.not_loaded.push_back(std::move(f));
  return ghost;
}

}  // namespace ssp::dialects::yaya
