/*
 * Gives folders on disk and in-memory maps one way to be listed and read, and finds loosely
 * written paths in either. Paths are first reduced to one normal form, on which the trees' exact
 * matching relies. Lookup then walks such a path name by name, matching each against a cached,
 * case-folded listing of the folder found so far, and returns the spelling the tree itself uses.
 * Listings are sorted by name, which is what decides between names that differ in case.
 */
#include "file_tree.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace ssp::ghost {

namespace fs = std::filesystem;

namespace {

EntryKind KindOfStatus(const fs::file_status& status) {
  if (fs::is_regular_file(status)) return EntryKind::kFile;
  if (fs::is_directory(status)) return EntryKind::kFolder;
  return EntryKind::kNone;
}

bool ByName(const Entry& a, const Entry& b) { return a.name < b.name; }

}  // namespace

// Keeps a stack of names that ".." pops; a ".." met with the stack empty is counted instead. For
// "a\..\..\b/./c", "a" is pushed and popped, the second ".." is counted, and the result is
// "../b/c". A leading slash yields an empty name and is dropped, so "/x" becomes "x".
std::string Normalized(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t leading_up = 0;  // ".." that lead above the start
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t end = path.find_first_of("/\\", from);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(from, end - from);
    if (name == "..") {
      if (!names.empty())
        names.pop_back();
      else
        ++leading_up;
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    from = end + 1;
  }
  std::string out;
  for (std::size_t k = 0; k < leading_up; ++k) out += out.empty() ? ".." : "/..";
  for (const std::string_view name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// An empty folder gives "/x", which normalizes to "x", so the root needs no special case. A ".."
// in path climbs out of folder: "a/b" with "../c" gives "a/c".
std::string Joined(std::string_view folder, std::string_view path) {
  std::string both(folder);
  both += '/';
  both += path;
  return Normalized(both);
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Looks for "/" alone, so path must already be normalized.
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string FoldedCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// DiskTree

fs::path DiskTree::At(std::string_view path) const {
  // Joining an empty path would add a trailing separator to the root.
  return path.empty() ? root_ : root_ / fs::path(path);
}

std::vector<Entry> DiskTree::List(std::string_view folder) const {
  std::vector<Entry> entries;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, and an error partway ends the list with
  // the entries read so far.
  for (fs::directory_iterator it(At(folder), error), end; !error && it != end;
       it.increment(error)) {
    // A failure on one entry does not end the walk: an entry whose status cannot be read is still
    // listed, as kNone. The status follows links, so a link to a folder is a kFolder with link
    // set.
    std::error_code unused;
    entries.push_back(
        {it->path().filename().string(), KindOfStatus(it->status(unused)), it->is_symlink(unused)});
  }
  std::sort(entries.begin(), entries.end(), ByName);
  return entries;
}

std::optional<std::string> DiskTree::Read(std::string_view file) const {
  // Some platforms let a folder be opened as a stream, so the kind is checked first.
  if (KindOf(file) != EntryKind::kFile) return std::nullopt;
  std::ifstream in(At(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

EntryKind DiskTree::KindOf(std::string_view path) const {
  std::error_code error;
  return KindOfStatus(fs::status(At(path), error));
}

fs::path DiskTree::Shown(std::string_view path) const { return At(path).lexically_normal(); }

// MapTree

MapTree::MapTree(const std::map<std::string, std::string>& files) {
  // The root exists even when no files are handed in.
  folders_[""];
  std::set<std::string, std::less<>> named;  // every file and folder already in its parent
  for (const auto& [written, bytes] : files) {
    const std::string path = Normalized(written);
    if (path.empty() || path.starts_with("..")) continue;
    // Two written forms may normalize to one path, as "a/b" and "a\b" do; the later in the map's
    // order replaces the bytes.
    files_.insert_or_assign(path, bytes);
    // The file in its folder, and each folder above it in its parent, once.
    std::string_view child = path;
    EntryKind kind = EntryKind::kFile;
    // For "a/b/c.txt" this enters c.txt in "a/b", b in "a" and a in the root. A following
    // "a/b/d.txt" enters d.txt and stops at "a/b", since a name already entered has had its
    // parents entered too.
    while (named.insert(std::string(child)).second) {
      const std::string_view parent = FolderOf(child);
      folders_[std::string(parent)].push_back({std::string(NameOf(child)), kind, false});
      if (parent.empty()) break;
      child = parent;
      kind = EntryKind::kFolder;
    }
  }
  // The map's order of whole paths is not name order within a folder: "a-b/x" comes before "a/x",
  // but "a" sorts before "a-b".
  for (auto& [folder, entries] : folders_) std::sort(entries.begin(), entries.end(), ByName);
}

std::vector<Entry> MapTree::List(std::string_view folder) const {
  const auto it = folders_.find(folder);
  return it == folders_.end() ? std::vector<Entry>() : it->second;
}

std::optional<std::string> MapTree::Read(std::string_view file) const {
  const auto it = files_.find(file);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

EntryKind MapTree::KindOf(std::string_view path) const {
  if (files_.find(path) != files_.end()) return EntryKind::kFile;
  if (folders_.find(path) != folders_.end()) return EntryKind::kFolder;
  return EntryKind::kNone;
}

fs::path MapTree::Shown(std::string_view path) const { return fs::path(path); }

// Lookup

const Lookup::Folded& Lookup::Listing(const std::string& folder) {
  const auto known = listings_.find(folder);
  if (known != listings_.end()) return known->second;
  // References to map elements survive later insertions, so the result stays valid as more folders
  // are listed. A folder that lists as empty is kept too, and later changes in the tree go unseen.
  Folded& folded = listings_[folder];
  folded.entries = tree_.List(folder);
  for (std::size_t k = 0; k < folded.entries.size(); ++k)
    folded.by_name[FoldedCase(folded.entries[k].name)].entries.push_back(k);
  return folded;
}

const Entry* Lookup::Match(const std::string& folder, std::string_view name) {
  // Called to fill the cache; the entry is then fetched again because its warned flag must be
  // writable.
  Listing(folder);
  Folded& folded = listings_.find(folder)->second;
  const auto it = folded.by_name.find(FoldedCase(name));
  if (it == folded.by_name.end()) return nullptr;
  SameName& same = it->second;
  // Indexes were added in name order, so the front one is the first bytewise: "Main.dic" wins over
  // "main.dic", as capitals sort lower.
  const Entry& first = folded.entries[same.entries.front()];
  if (same.entries.size() > 1 && !same.warned) {
    same.warned = true;
    const std::string other = Joined(folder, folded.entries[same.entries[1]].name);
    warnings_.push_back(tree_.Shown(Joined(folder, first.name)).generic_string() + " and " +
                        tree_.Shown(other).generic_string() +
                        " differ only in case, which the baseware's file system does not tell "
                        "apart; the first is read, rename or remove the other");
  }
  return &first;
}

std::optional<std::string> Lookup::Find(std::string_view written) {
  const std::string path = Normalized(written);
  std::string found;
  for (std::size_t from = 0; from < path.size();) {
    std::size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string_view name = std::string_view(path).substr(from, end - from);
    // Normalized leaves ".." at the front alone, so found holds nothing but ".." here.
    if (name == "..") {
      found += found.empty() ? ".." : "/..";
    } else {
      const Entry* entry = Match(found, name);
      if (!entry) return std::nullopt;
      // A name with more path after it must be a folder; the last may be of any kind.
      if (end != path.size() && entry->kind != EntryKind::kFolder) return std::nullopt;
      if (!found.empty()) found += '/';
      found += entry->name;
    }
    from = end + 1;
  }
  // An empty result means the root itself, which no listing has confirmed; a disk root may be
  // missing.
  if (found.empty() && tree_.KindOf("") != EntryKind::kFolder) return std::nullopt;
  return found;
}

std::optional<std::string> Lookup::FindFile(std::string_view written) {
  std::optional<std::string> found = Find(written);
  if (found && tree_.KindOf(*found) != EntryKind::kFile) return std::nullopt;
  return found;
}

std::optional<std::string> Lookup::FindFolder(std::string_view written) {
  std::optional<std::string> found = Find(written);
  // Find takes ".." unchecked, so for a path such as "../.." this is the first test that the
  // folder exists.
  if (found && tree_.KindOf(*found) != EntryKind::kFolder) return std::nullopt;
  return found;
}

}  // namespace ssp::ghost
