// Satori dictionaries: the ghost's files in the order Satori reads them, and the script each
// talk and word hands the baseware, with what Satori itself puts in (speakers, faces, choices,
// line ends) and what it computes at run time as placeholders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialect.h"

namespace ssp::dialects::satori {

// The files that Satori loads from the ghost whose master folder (or ghost folder) is folder:
// replace.txt and replace_after.txt when they exist, then every dictionary (dic*.txt, or the
// prefix and extension that satori_conf.txt's ＊初期化 sets, in its ＄辞書フォルダ when it names
// one) in name order, each in the encoding satori_bootconf.txt gives it, else UTF-8 when it has a
// byte order mark or is valid UTF-8, else code page 932. None unless descript.txt's shiori line
// names satori.dll, or names no SHIORI and the folder holds satori_conf.txt.
std::optional<GhostFiles> DiscoverGhost(ghost::Lookup& files, std::string_view folder);

// Whether path is one of the rule files that rewrite text: replace.txt (each joined line, as it
// is read) or replace_after.txt (each finished script).
bool IsReplaceFile(std::string_view path);
bool IsReplaceAfterFile(std::string_view path);

// The scripts of the dictionaries: each talk (＊) whole, each word of a word group (＠), each
// text argument of a built-in that returns one (when, if); replace.txt and replace_after.txt
// among the dictionaries are applied and give no script. A script carries the remarks of what
// changes its tags: a "," or "]" in a choice's label, a "（" that nothing closes.
std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries);

// A name that a dictionary defines or refers to, for whole-ghost checks.
struct Name {
  enum class Kind : std::uint8_t {
    kTalk,       // ＊name: an event, a call target or a jump target
    kWordGroup,  // ＠name
    kJump,       // ＞name: a talk jumped to
    kChoice,     // ＿label<TAB>ID: the ID a choice raises (or the label, where it has none)
  };
  Kind kind = Kind::kTalk;
  std::string name;  // as written, in the dictionary's encoding; "" for a nameless ＊
  std::size_t dictionary = 0;
  std::uint32_t offset = 0;  // of the line's first byte
  std::uint32_t line = 1;    // from 1
};

// Every name of the dictionaries, in dictionary and then file order.
std::vector<Name> NamesIn(std::span<const Dictionary> dictionaries);

// The dialect object for the registry.
const Dialect& SatoriDialect();

}  // namespace ssp::dialects::satori
