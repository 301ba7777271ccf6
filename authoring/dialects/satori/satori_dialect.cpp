/*
 * Puts Satori's discovery and script reader behind the Dialect interface. The one object holds no
 * state: scripts carry their own remarks from reading to Remarks, which only filters them.
 */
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
  // Named talks (＊): the events the ghost answers, and what its choices and jumps select.
  std::vector<Definition> Definitions(std::span<const Dictionary> dictionaries) const override {
    std::vector<Definition> out;
    for (const satori::Name& n : NamesIn(dictionaries))
      if (n.kind == satori::Name::Kind::kTalk && !n.name.empty())
        out.push_back({n.name, n.dictionary, n.offset});
    // PlaceDefinitions needs dictionary and then file order; NamesIn gives it, and dropping jumps,
    // choices, word groups and nameless talks keeps it.
    PlaceDefinitions(dictionaries, out);
    return out;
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
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Satori dialect;
  return dialect;
}

}  // namespace ssp::dialects::satori
