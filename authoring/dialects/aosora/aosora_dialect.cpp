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
};

}  // namespace

const Dialect& AosoraDialect() {
  static const Aosora dialect;
  return dialect;
}

}  // namespace ssp::dialects::aosora
