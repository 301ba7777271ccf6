// What a ghost's scripting language (its SHIORI's dialect) looks like to the checker: which files
// of a ghost hold scripts, and where in those files each script is. A dialect only finds the
// scripts; the engine parses them and the checker's rules judge them, the same for every dialect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "rule_id.h"

namespace ssp::ghost {
class Lookup;
}

namespace ssp::dialects {

// The encodings that dictionaries are read in; others are reported, not read.
using TextEncoding = ssp::language::Encoding;

// The encoding that a charset name of a ghost's files means (a descript.txt's charset line, a
// configuration's), matched without regard to ASCII case, "-" or "_"; none for one that is not
// read. "default" and "OSNative" are the system's code page, which for these ghosts is code page
// 932.
std::optional<TextEncoding> EncodingOfCharset(std::string_view name);

// A value that the scripting language computes when the script runs, such as an embedded
// expression: text that is not known before. It is a private-use character (U+E000, code page
// 932's user-defined F0 40), which the engine reads as plain text, which every encoding check
// accepts, and which no ghost writes in its dialogue, so a finding that covers it can be told
// from one about the ghost's own text.
inline constexpr std::string_view kUtf8Placeholder = "\xEE\x80\x80";
inline constexpr std::string_view kCp932Placeholder = "\xF0\x40";
inline constexpr std::string_view PlaceholderIn(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? kUtf8Placeholder : kCp932Placeholder;
}

// One dictionary as read from disk: its bytes untouched (a byte order mark included).
struct Dictionary {
  std::string path;
  std::string bytes;
  TextEncoding encoding = TextEncoding::kUtf8;
};

// What a dialect itself finds wrong in one of its scripts, where the checker's rules see nothing:
// at [offset, offset + length) of the script's text, under one of the checker's rules, with an
// English message.
struct ScriptRemark {
  std::size_t offset = 0, length = 0;
  ssp::language::RuleId rule;
  std::string_view message;
};

// A script as the baseware gets it, in its dictionary's encoding, with placeholders for what is
// computed at run time. origin[i] is the offset in the dictionary's bytes of the byte that
// text[i] comes from: the character itself, the start of the expression a placeholder stands
// for, or the start of the macro name whose replacement it is part of.
struct Script {
  std::size_t dictionary = 0;  // index into the dictionaries given
  std::string text;
  std::vector<std::uint32_t> origin;
  // Empty where the dictionary shows that the text reaches the baseware; else why it was taken
  // for a script although it may be data (an English phrase), and its findings are warnings.
  std::string_view doubt = {};
  // The ghost's own \![...] command words, which its code looks for in its scripts (markers it
  // acts on or strips): no misspelt commands. Shared by the scripts of one read; null for none.
  std::shared_ptr<const std::vector<std::string>> own_commands = {};
  // What the dialect found wrong in its text while reading it, which Remarks hands on.
  std::vector<ScriptRemark> remarks = {};
};

// A file that a ghost's configuration names. Paths are as the file tree shows them: on disk the
// folder given joined with the file's path in its real case.
struct GhostFile {
  std::filesystem::path path;
  TextEncoding encoding = TextEncoding::kUtf8;
  std::string charset;  // as the configuration names it, "" where it names none
};

// What a ghost's configuration loads, in its order, and what it leaves aside.
struct GhostFiles {
  std::filesystem::path master;  // the ghost's master folder, which holds its configuration
  std::vector<GhostFile> loaded;
  std::vector<std::filesystem::path> not_loaded;  // dictionaries in the folder that nothing loads
  // What could not be followed (a missing dictionary, an unknown charset, an encrypted file),
  // one English sentence each that names the file.
  std::vector<std::string> problems;
  // What was followed but may not be what the baseware reads (a name that two files match in
  // different cases), one English sentence each.
  std::vector<std::string> warnings;
};

// A name that the dictionaries define and that a script can raise or a choice select (an event,
// a function, a talk), where it is written.
struct Definition {
  std::string name;  // as written, in the dictionary's encoding
  std::size_t dictionary = 0;
  std::size_t offset = 0;            // of the name (or of its line) in the dictionary's bytes
  std::size_t line = 1, column = 1;  // of offset, from 1; the column in bytes
};

// Sets each definition's line and column from its offset in its dictionary; definitions are in
// dictionary and then file order, so one pass over each dictionary places them all.
void PlaceDefinitions(std::span<const Dictionary> dictionaries, std::span<Definition> definitions);

// What one read of a ghost's dictionaries finds: their scripts and the names they define.
struct Reading {
  std::vector<Script> scripts;
  std::vector<Definition> definitions;
};

// A scripting language of ghosts.
class Dialect {
 public:
  virtual ~Dialect() = default;

  // The name that --dialect and the configuration use: "plain", "yaya".
  virtual std::string_view Name() const = 0;

  // The dictionaries of the ghost whose master folder (or ghost folder) is folder of the tree
  // that files looks in, when the folder is one of this dialect's ghosts; none otherwise. Paths
  // are found as the baseware's file system finds them (without case, either slash).
  virtual std::optional<GhostFiles> DiscoverIn(ghost::Lookup& files,
                                               std::string_view folder) const = 0;

  // DiscoverIn for a folder on disk.
  std::optional<GhostFiles> Discover(const std::filesystem::path& folder) const;

  // Every script in the dictionaries, read together in their order (later ones see what earlier
  // ones define), in dictionary and then file order.
  virtual std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const = 0;

  // What the dialect finds wrong in one of its scripts beyond the checker's rules, in the
  // script's order, of the rules in shown only (a rule that is off costs nothing); none unless
  // the dialect knows of such mistakes.
  virtual std::vector<ScriptRemark> Remarks(const Script&,
                                            const ssp::language::RuleSet& /*shown*/) const {
    return {};
  }

  // Every event, function or talk that the dictionaries define, read together in their order,
  // in dictionary and then file order, placed; none for a dialect without names (plain).
  virtual std::vector<Definition> Definitions(std::span<const Dictionary>) const { return {}; }

  // Scripts and Definitions of the dictionaries together; a dialect whose reader finds both in
  // one read of the dictionaries overrides it, so that they are read once.
  virtual Reading Read(std::span<const Dictionary> dictionaries) const {
    return {Scripts(dictionaries), Definitions(dictionaries)};
  }
};

// The dialect with that name, or null.
const Dialect* DialectNamed(std::string_view name);

// The names of every dialect, plain first.
std::vector<std::string_view> DialectNames();

// The dialect whose ghost folder is; null when it is no ghost of a known dialect.
const Dialect* DialectOfFolder(const std::filesystem::path& folder);

}  // namespace ssp::dialects
