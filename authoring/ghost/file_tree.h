// The files of a ghost as every reader sees them: a tree of folders and files under one root,
// on disk or handed in as a map of paths to bytes, and the lookup of a path written in a ghost's
// files (a configuration, a descript.txt) as the baseware's Windows file system finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ssp::ghost {

// What a path in a tree names.
enum class EntryKind : std::uint8_t { kNone, kFile, kFolder };

// One entry of a folder: its name (no slash) and what it is.
struct Entry {
  std::string name;
  EntryKind kind = EntryKind::kNone;
  bool link = false;  // a symbolic link on disk; a walk over the tree does not follow it
};

// A tree of files. Paths are relative to the tree's root, with "/" between names and no "." or
// ".." (as Normalized gives them), "" for the root itself; they are matched exactly, byte for
// byte. Lookup matches them as the baseware does.
class FileTree {
 public:
  virtual ~FileTree() = default;

  // The entries of folder, in name order (bytewise); none when folder is no folder.
  virtual std::vector<Entry> List(std::string_view folder) const = 0;

  // The bytes of file, untouched; none when it is no file or cannot be read.
  virtual std::optional<std::string> Read(std::string_view file) const = 0;

  // What path names in the tree.
  virtual EntryKind KindOf(std::string_view path) const = 0;

  // The path under which a reader shows path to a person, and under which a front end opens it:
  // the root joined with path on disk, path itself in a map.
  virtual std::filesystem::path Shown(std::string_view path) const = 0;
};

// A folder on disk. Paths that lead above the root ("../x", as a configuration may write) are
// followed on disk.
class DiskTree final : public FileTree {
 public:
  explicit DiskTree(std::filesystem::path root) : root_(std::move(root)) {}

  std::vector<Entry> List(std::string_view folder) const override;
  std::optional<std::string> Read(std::string_view file) const override;
  EntryKind KindOf(std::string_view path) const override;
  std::filesystem::path Shown(std::string_view path) const override;

 private:
  std::filesystem::path At(std::string_view path) const;

  std::filesystem::path root_;
};

// Files handed in as relative paths (with "/", or "\" which is read as "/") and their bytes;
// every folder above a file exists. Nothing above the root exists.
class MapTree final : public FileTree {
 public:
  explicit MapTree(const std::map<std::string, std::string>& files);

  std::vector<Entry> List(std::string_view folder) const override;
  std::optional<std::string> Read(std::string_view file) const override;
  EntryKind KindOf(std::string_view path) const override;
  std::filesystem::path Shown(std::string_view path) const override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
  std::map<std::string, std::vector<Entry>, std::less<>> folders_;
};

// path with "\" read as "/", empty names and "." dropped and "a/.." taken back; ".." that leads
// above the start is kept at its front ("../x").
std::string Normalized(std::string_view path);

// folder and path, which may be written with either slash, joined and normalized.
std::string Joined(std::string_view folder, std::string_view path);

// path's last name; "" for "".
std::string_view NameOf(std::string_view path);

// path's folder; "" for a name at the root.
std::string_view FolderOf(std::string_view path);

// text with A-Z as a-z: how the baseware's file system compares names.
std::string FoldedCase(std::string_view text);

// Finds paths in a tree as Windows does for the baseware: each name without regard to case
// (ASCII letters), either slash between them. Where a folder holds more than one entry of that
// name in different cases (which only a case-sensitive disk allows), the first in name order is
// taken, and a warning names both. Each folder is listed once and kept, so looking up every file
// of a ghost costs one listing per folder.
class Lookup {
 public:
  explicit Lookup(const FileTree& tree) : tree_(tree) {}

  const FileTree& Tree() const { return tree_; }

  // The tree's own path of written (relative to the root, as a configuration writes it), when
  // every name along it exists; none otherwise. A leading ".." is taken as written.
  std::optional<std::string> Find(std::string_view written);

  // Find, when it names a file / a folder.
  std::optional<std::string> FindFile(std::string_view written);
  std::optional<std::string> FindFolder(std::string_view written);

  // One English sentence for each name that matched two entries, in the order they were met.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  // The entry of folder whose name is name without case, the first in name order; records a
  // warning when there are more.
  const Entry* Match(const std::string& folder, std::string_view name);

  // The entries of one name without case, in name order, and whether their clash was said.
  struct SameName {
    std::vector<std::size_t> entries;
    bool warned = false;
  };
  struct Folded {
    std::vector<Entry> entries;
    std::map<std::string, SameName, std::less<>> by_name;  // by folded name
  };
  const Folded& Listing(const std::string& folder);

  const FileTree& tree_;
  std::map<std::string, Folded, std::less<>> listings_;
  std::vector<std::string> warnings_;
};

}  // namespace ssp::ghost
