// A ghost as one model, read once from a file tree: where it stands, what its descript.txt says,
// which SHIORI it runs and the dictionaries that SHIORI loads (through its dialect), its shells,
// and the encoding of each of its files. Every front end reads a ghost through this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "descript.h"
#include "dialect.h"
#include "file_tree.h"

namespace ssp::ghost {

// The SHIORI (the ghost's scripting engine) that a ghost runs.
enum class Shiori : std::uint8_t { kUnknown, kYaya, kSatori, kAosora };

// The dialect name of shiori ("yaya", "satori", "aosora"); "" for kUnknown.
std::string_view DialectNameOf(Shiori shiori);

// One shell: a shell/NAME folder that holds a descript.txt.
struct Shell {
  std::string name;                // its descript.txt's name line; "" when it has none
  std::string folder;              // in the tree
  std::vector<std::string> files;  // every file below the folder, relative to it, in name order
};

// A ghost as read from its files. Paths are the tree's own (see FileTree).
struct Ghost {
  std::string root;    // the ghost folder, which holds ghost/master; none when not known
  std::string master;  // the folder that holds the SHIORI and descript.txt
  bool has_root = false;

  // ghost/master/descript.txt; empty settings when it is missing.
  std::string descript_path;  // "" when there is none
  Descript descript;
  std::string charset;  // its charset line, which covers descript.txt only
  std::string name, sakura_name, kero_name;
  std::string shiori_file;  // its shiori line's file, as written

  Shiori shiori = Shiori::kUnknown;
  std::string_view dialect;  // DialectNameOf(shiori)

  // What the SHIORI loads, through its dialect; none where no reader knows its files, and then
  // dictionaries_note says why in one sentence.
  std::optional<dialects::GhostFiles> dictionaries;
  std::string dictionaries_note;

  std::vector<Shell> shells;  // in folder name order

  // Paths that matched more than one file in different cases, one English sentence each.
  std::vector<std::string> warnings;
};

// Reads the ghost at folder of tree: the ghost folder that holds ghost/master, or the master
// folder itself. Every path is found as the baseware finds it (without case, either slash).
// A folder that is no ghost gives a Ghost whose shiori is kUnknown and whose descript is empty.
Ghost ReadGhost(const FileTree& tree, std::string_view folder = "");

// The encoding bytes are in: the one charset names when it names one that is read; none when it
// names one that is not; else UTF-8 when they begin with its byte order mark or are valid UTF-8
// throughout, and code page 932 otherwise. A UTF-16 byte order mark gives none.
std::optional<dialects::TextEncoding> EncodingOfBytes(std::string_view bytes,
                                                      std::string_view charset = "");

// The encoding of the ghost's file at path with bytes: a loaded dictionary's from the dialect's
// configuration, descript.txt's from its charset line, any other from its bytes.
std::optional<dialects::TextEncoding> EncodingOfFile(const Ghost& ghost, const FileTree& tree,
                                                     std::string_view path, std::string_view bytes);

}  // namespace ssp::ghost
