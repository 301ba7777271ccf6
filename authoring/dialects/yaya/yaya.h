// YAYA (and AYA5) dictionaries: the ghost's files from its configuration, and the scripts in
// the dictionaries as YAYA hands them to the baseware.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "dialect.h"

namespace ssp::dialects::yaya {

// The files that the YAYA configuration of a ghost loads, in its order: the ghost's master
// folder (or ghost folder) holds a descript.txt whose shiori line names yaya.dll, aya5.dll or
// aya.dll, or a yaya.txt or aya5.txt or aya.txt. None when it holds neither. Every path of the
// ghost is found through files (without case, either slash), folder among them.
std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder);

// DiscoverGhost for a folder on disk.
std::optional<GhostFiles> DiscoverGhost(const std::filesystem::path& folder);

// The scripts of dictionaries loaded in this order: candidates of functions, --groups joined,
// text built with + and +=, assigned text; with macros applied, embedded expressions and the
// ghost's own %names as placeholders, and literals handed to text, pattern, file and evaluation
// functions, conditions and labels left out, as are literals whose value flows only into such
// places (followed through variables and the ghost's functions' arguments); a literal whose use
// the dictionaries do not show is judged by its shape, and one still in doubt says why.
std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries);

// ReadScripts and FunctionDefinitions from one read of the dictionaries.
Reading ReadDictionaries(std::span<const Dictionary> dictionaries);

// Each "%(" of a script with what follows it up to its ")" (on the same line): YAYA evaluates
// %(...) only in a "..." literal, where the reader has already made it a placeholder, so one left
// in a script was written in '...' or <<'...'>>, or joined from pieces at run time, and the
// baseware shows it as written.
std::vector<ScriptRemark> VerbatimExpressions(const Script& script);

// Every function that the dictionaries define (read in this order, macros applied), where its
// name is written: the events the ghost answers and the functions its scripts may raise.
std::vector<Definition> FunctionDefinitions(std::span<const Dictionary> dictionaries);

// The dialect object for the registry.
const Dialect& YayaDialect();

}  // namespace ssp::dialects::yaya
