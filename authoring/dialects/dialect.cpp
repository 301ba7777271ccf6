/*
 * Keeps the fixed list of dialects and searches it by name or by folder, where the first dialect
 * whose discovery succeeds wins. It also holds the fallback dialect, which turns each file whole
 * into one script, and converts the byte offsets of definitions into lines and columns.
 */
#include "dialect.h"

#include <algorithm>
#include <span>

#include "aosora/aosora.h"
#include "file_tree.h"
#include "satori/satori.h"
#include "yaya/yaya.h"

namespace ssp::dialects {

namespace {

// Every file is one script, as written: the files that are checked are the ones given.
class Plain final : public Dialect {
 public:
  std::string_view Name() const override { return "plain"; }
  // Claims no folder, so DialectOfFolder passes over it although it stands first in the list.
  std::optional<GhostFiles> DiscoverIn(ghost::Lookup&, std::string_view) const override {
    return std::nullopt;
  }
  std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const override {
    std::vector<Script> scripts;
    for (std::size_t k = 0; k < dictionaries.size(); ++k) {
      Script s{k, dictionaries[k].bytes, {}};
      // The text is unchanged, so each byte's origin is its own index.
      s.origin.resize(s.text.size());
      for (std::size_t i = 0; i < s.origin.size(); ++i) s.origin[i] = static_cast<std::uint32_t>(i);
      scripts.push_back(std::move(s));
    }
    return scripts;
  }
};

const Plain kPlain;

// The dialects that a folder is tried against, in order; plain takes what none claims.
std::span<const Dialect* const> Dialects() {
  static const Dialect* const kAll[] = {
      &kPlain,
      &yaya::YayaDialect(),
      &aosora::AosoraDialect(),
      &satori::SatoriDialect(),
  };
  return kAll;
}

}  // namespace

void PlaceDefinitions(std::span<const Dictionary> dictionaries, std::span<Definition> definitions) {
  std::size_t k = dictionaries.size(), at = 0, line = 1, line_start = 0;
  for (Definition& d : definitions) {
    if (d.dictionary >= dictionaries.size()) continue;
    // Rising offsets within one dictionary continue the scan; a smaller offset or another
    // dictionary restarts it, so unsorted input costs time but is still placed correctly.
    if (d.dictionary != k || d.offset < at) {
      k = d.dictionary;
      at = line_start = 0;
      line = 1;
    }
    const std::string_view bytes = dictionaries[k].bytes;
    const std::size_t to = std::min(d.offset, bytes.size());
    for (; at < to; ++at)
      if (bytes[at] == '\n') {
        ++line;
        line_start = at + 1;
      }
    d.line = line;
    d.column = to - line_start + 1;
  }
}

std::optional<GhostFiles> Dialect::Discover(const std::filesystem::path& folder) const {
  const ghost::DiskTree tree(folder);
  ghost::Lookup files(tree);
  return DiscoverIn(files, "");
}

const Dialect* DialectNamed(std::string_view name) {
  for (const Dialect* d : Dialects())
    if (d->Name() == name) return d;
  return nullptr;
}

std::vector<std::string_view> DialectNames() {
  std::vector<std::string_view> names;
  for (const Dialect* d : Dialects()) names.push_back(d->Name());
  return names;
}

const Dialect* DialectOfFolder(const std::filesystem::path& folder) {
  for (const Dialect* d : Dialects())
    if (d->Discover(folder)) return d;
  return nullptr;
}

}  // namespace ssp::dialects
