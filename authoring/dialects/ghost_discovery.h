// What the dialects share in finding a ghost's files: its master folder, the SHIORI that its
// descript.txt names, the dictionaries that nothing loads, and the sentences of a file that
// cannot be followed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dialect.h"
#include "file_tree.h"

namespace ssp::dialects {

// The master folder of the ghost at folder of the tree: its ghost/master folder when it has one
// (found without case), else folder itself, normalized.
std::string MasterFolder(ghost::Lookup& files, std::string_view folder);

// The SHIORI file that master's descript.txt names, as written; none when there is no readable
// descript.txt or it names none.
std::optional<std::string> DescriptShiori(ghost::Lookup& files, const std::string& master);

// The base name of a SHIORI file without its extension, in ASCII lower case: "yaya" for
// "bin/YAYA.dll".
std::string ShioriStem(std::string_view shiori);

// Sets ghost.not_loaded to every file under master (not through links) whose name is_dictionary
// takes and that ghost does not load, in path order.
void ListNotLoaded(const ghost::FileTree& tree, const std::string& master,
                   const std::function<bool(std::string_view name)>& is_dictionary,
                   GhostFiles& ghost);

// The problem of a file that a ghost names and that is not there: "PATH: " and named_by (what
// names it, "ghost.asproj lists this file"), then ", which does not exist".
std::string DoesNotExist(const std::filesystem::path& shown, std::string_view named_by);

// The problem of a file that is there and cannot be read: "PATH: " and read_by (who reads it,
// "Satori reads this file"), then ", which cannot be read".
std::string CannotBeRead(const std::filesystem::path& shown, std::string_view read_by);

// The problem of an encrypted dictionary, whose source is what can be checked; extension is its
// kind (".ayc").
std::string EncryptedDictionary(const std::filesystem::path& shown, std::string_view extension);

}  // namespace ssp::dialects
