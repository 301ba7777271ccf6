// Checking the scripts that a dialect finds in a ghost's dictionaries, with every finding placed
// in the dictionary where its text is written.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check_file.h"
#include "dialect.h"
#include "file_tree.h"

namespace ssp {

// The elements of one script of the dictionary checked, for an editor's highlighting and hover:
// each one's place in the script's text and its kind, as CheckScript places them.
struct ScriptSpans {
  const ssp::dialects::Script& script;
  std::span<const ElementSpan> spans;
};
using ScriptSpansTo = std::function<void(const ScriptSpans&)>;

// A check over every script of a ghost together: it reads each script's elements as the checker
// parsed and placed them (spans[i] is where elements[i] stands in the script's text), and when
// all are read gives its findings, each in the offsets of its script's text (they are then
// placed in the dictionary as the checker's are).
class GhostPass {
 public:
  struct ScriptFinding {
    std::size_t script;  // the index among the dialect's scripts
    Finding finding;
  };
  virtual ~GhostPass() = default;
  virtual void Read(std::size_t script, const std::vector<Element>& elements,
                    std::span<const ElementSpan> spans) = 0;
  virtual std::vector<ScriptFinding> Findings() = 0;
};

// Makes the pass for a ghost's dictionaries from what they define (the dialect's Definitions,
// which it may take); null for none.
using GhostPassOf = std::function<std::unique_ptr<GhostPass>(
    std::span<const ssp::dialects::Dictionary>, std::vector<ssp::dialects::Definition>)>;

// Where the bytes of script.text from i on are the dictionary's own, unchanged and in their
// order: the end of that run, at most limit; i where text[i] is no byte of the dictionary's
// (a placeholder, a macro's text) or not the same byte.
std::size_t DictionaryRunEnd(const ssp::dialects::Script& script, std::string_view dictionary,
                             std::size_t i, std::size_t limit);

// Every finding of the dictionaries that dialect reads together, one FileCheck per dictionary in
// their order: for each script the dialect finds, its encoding problems, zero bytes and the
// checker's rules, each placed at the dictionary's line and column of the character it is about
// (the source is the dictionary, so excerpts show its lines). A finding that covers a
// placeholder, or ends right before one, is left out: it is about text computed at run time.
// Each dictionary is read in its own encoding; settings.input_encoding is not used. With only,
// the scripts of that dictionary alone are checked (the others are read for what they define,
// and their FileChecks are left empty). What elements_of raises reaches the caller.
// spans_to, when given, gets the elements of every script checked; pass_of, when given, makes
// a pass that reads every script checked and adds its findings.
std::vector<FileCheck> CheckDictionaries(const ssp::dialects::Dialect& dialect,
                                         std::span<const ssp::dialects::Dictionary> dictionaries,
                                         const CheckSettings& settings,
                                         const ElementsOf& elements_of,
                                         std::optional<std::size_t> only = std::nullopt,
                                         const ScriptSpansTo& spans_to = {},
                                         const GhostPassOf& pass_of = {});

// The text that CheckDictionaryText hands the dialect for a ghost's file: its bytes as UTF-8 (a
// code page 932 file converted); none when it cannot be read.
std::optional<std::string> DictionaryTextOfFile(const ssp::dialects::GhostFile& file);

// The UTF-8 text of files[k], as DictionaryTextOfFile gives it or as an editor holds it; none
// when it cannot be read. The view must last until CheckDictionaryText returns.
using DictionaryTexts = std::function<std::optional<std::string_view>(std::size_t k)>;

// The findings of one dictionary whose text an editor holds (UTF-8): files[index] among files
// (a ghost's loaded files in its order, or that file alone), read together with the others, each
// other one's text from texts_of. Every dictionary is handed to the dialect as UTF-8 (one in
// code page 932 converted), so that the findings' offsets are the text's; the scripts of a code
// page 932 dictionary are meant for code page 932 unless settings choose. problems gets a
// sentence for each other dictionary that cannot be read. spans_to gets the elements of each
// of the text's scripts; pass_of, when given, a pass over them.
FileCheck CheckDictionaryText(const ssp::dialects::Dialect& dialect,
                              std::span<const ssp::dialects::GhostFile> files, std::size_t index,
                              std::string text, CheckSettings settings,
                              const ElementsOf& elements_of, const DictionaryTexts& texts_of,
                              std::vector<std::string>& problems, const ScriptSpansTo& spans_to,
                              const GhostPassOf& pass_of = {});

// A ghost of a known dialect, as its configuration is on disk or in the tree given.
struct FoundGhost {
  const ssp::dialects::Dialect* dialect = nullptr;
  ssp::dialects::GhostFiles files;  // its paths absolute (on disk) or the tree's own
  std::map<std::filesystem::path, std::size_t> index;  // of each loaded file
  std::set<std::filesystem::path> not_loaded;
};

// Which ghost each file of a check belongs to, on disk or in a tree of files. Each folder is
// looked at once.
class GhostFinder {
 public:
  // Ghosts on disk (tree null), or in tree, which outlives the finder; a tree's paths are
  // relative to its root, found without case and with either slash.
  explicit GhostFinder(const ssp::ghost::FileTree* tree = nullptr);
  GhostFinder(GhostFinder&&) = default;
  GhostFinder& operator=(GhostFinder&&) = default;

  struct Place {
    const FoundGhost* ghost = nullptr;  // null: the file is in no ghost
    std::optional<std::size_t> loaded;  // among the ghost's loaded files; none: not loaded
    bool dictionary = false;            // not loaded, and among the ghost's not_loaded
  };

  // The ghost of the nearest folder at or above the file's that is a ghost's master folder or
  // ghost folder and either loads the file or holds it; the file need not exist.
  Place For(const std::filesystem::path& file);

 private:
  const FoundGhost* GhostOf(const std::filesystem::path& folder);
  std::optional<ssp::dialects::GhostFiles> Discover(const ssp::dialects::Dialect& dialect,
                                                    const std::filesystem::path& folder);

  const ssp::ghost::FileTree* tree_;
  // Over tree_, kept so that each of its folders is listed once for every ghost in it.
  std::unique_ptr<ssp::ghost::Lookup> lookup_;

  std::map<std::filesystem::path, const FoundGhost*> by_folder_;
  std::map<std::filesystem::path, const FoundGhost*> by_master_;
  std::deque<FoundGhost> found_;
};

}  // namespace ssp
