/*
 * Adapts this namespace's free functions to the Dialect interface through one shared object
 * without state of its own.
 */
#include "aosora.h"

namespace ssp::dialects::aosora {

namespace {

class Aosora final : public Dialect {
 public:
  std::string_view Name() const override { return "aosora"; }
  std::optional<GhostFiles> DiscoverIn(ghost::Lookup& files,
                                       std::string_view folder) const override {
    return DiscoverGhost(files, folder);
  }
  std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const override {
    return ReadScripts(dictionaries);
  }
  // Talks with a name and functions; a nameless talk is no target.
  std::vector<dialects::Definition> Definitions(
      std::span<const Dictionary> dictionaries) const override {
    std::vector<dialects::Definition> out;
    // The aosora:: qualifier is needed, as a plain Definitions here would name this method and
    // hide the free function. The kind is dropped, so talks and functions come out alike.
    for (const Definition& d : aosora::Definitions(dictionaries))
      if (!d.name.empty()) out.push_back({d.name, d.dictionary, d.offset, d.line, d.column});
    return out;
  }
};

}  // namespace

const Dialect& AosoraDialect() {
  // Built once, on the first call, even if several threads make it together.
  static const Aosora dialect;
  return dialect;
}

}  // namespace ssp::dialects::aosora
