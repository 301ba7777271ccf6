#include "satori.h"

namespace ssp::dialects::satori {

namespace {

class Satori final : public Dialect {
 public:
  std::string_view Name() const override { return "satori"; }
  std::optional<GhostFiles> DiscoverIn(ghost::Lookup& files,
                                       std::string_view folder) const override {
    return DiscoverGhost(files, folder);
  }
  std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const override {
    return ReadScripts(dictionaries);
  }
  std::vector<ScriptRemark> Remarks(const Script& script,
                                    const ssp::language::RuleSet& shown) const override {
    std::vector<ScriptRemark> remarks;
    for (const ScriptRemark& remark : script.remarks)
      if (shown.Has(remark.rule)) remarks.push_back(remark);
    return remarks;
  }
};

}  // namespace

const Dialect& SatoriDialect() {
  static const Satori dialect;
  return dialect;
}

}  // namespace ssp::dialects::satori
