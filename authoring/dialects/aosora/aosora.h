// Aosora dictionaries: the ghost's source files from its project file, the scripts in them as
// Aosora hands them to the baseware, and the talks and functions they define.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialect.h"

namespace ssp::dialects::aosora {

// The .as files that ghost.asproj in the ghost's master folder (or ghost folder) lists, in its
// order, all UTF-8: the folder holds a descript.txt whose shiori line names aosora.dll, or a
// ghost.asproj beside a shiori line that names no other known SHIORI. None otherwise. Every
// path is found through files (without case, either slash).
std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder);

// The scripts of the dictionaries: each talk block's dialogue (speaker switches as \0, \1 or
// \p[N], line ends as line ends, {expr} and the tags \{expr} builds as placeholders, comments,
// jumps and %{...} code left out), and the string literals of code whose value reaches a talk's
// output (a return of an event, or of a function that a talk or such a function calls; a
// TalkBuilder setting), joined across "+". Literals that text functions take, that are compared
// or that index are left out; one whose use the code does not show is judged by its shape, and
// one still in doubt says why. Every script carries the ghost's own \![...] command words: those
// that a literal handed to a text search or replace holds.
std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries);

// A talk or a function that the dictionaries define, where its name is written.
struct Definition {
  enum class Kind : std::uint8_t { kTalk, kFunction };
  Kind kind = Kind::kTalk;
  std::string name;  // "" for a talk without a name
  std::size_t dictionary = 0;
  std::size_t offset = 0;            // of its name (of "talk" for a nameless one) in the dictionary
  std::size_t line = 0, column = 0;  // from 1; the column in bytes
};

// Every talk and function of the dictionaries, in dictionary and then file order: the events
// the ghost answers (their names begin with "On") and the targets of its calls and jumps.
std::vector<Definition> Definitions(std::span<const Dictionary> dictionaries);

// The dialect object for the registry.
const Dialect& AosoraDialect();

}  // namespace ssp::dialects::aosora
