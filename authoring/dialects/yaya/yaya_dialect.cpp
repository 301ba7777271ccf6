#include "yaya.h"

namespace ssp::dialects::yaya {

namespace {

class Yaya final : public Dialect {
 public:
  std::string_view Name() const override { return "yaya"; }
  std::optional<GhostFiles> Discover(const std::filesystem::path& folder) const override {
    return DiscoverGhost(folder);
  }
  std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const override {
    return ReadScripts(dictionaries);
  }
};

}  // namespace

const Dialect& YayaDialect() {
  static const Yaya dialect;
  return dialect;
}

}  // namespace ssp::dialects::yaya
