/*
 * Plugs the YAYA functions into the Dialect interface and holds the check for "%(" left over in a
 * script. The Yaya object keeps no state: each override passes its arguments on, and Remarks first
 * asks the rule set whether its one rule is shown.
 */
#include "yaya.h"

namespace ssp::dialects::yaya {

namespace {

class Yaya final : public Dialect {
 public:
  std::string_view Name() const override { return "yaya"; }
  std::optional<GhostFiles> DiscoverIn(ghost::Lookup& files,
                                       std::string_view folder) const override {
    return DiscoverGhost(files, folder);
  }
  std::vector<Script> Scripts(std::span<const Dictionary> dictionaries) const override {
    return ReadScripts(dictionaries);
  }
  std::vector<ScriptRemark> Remarks(const Script& script,
                                    const ssp::language::RuleSet& shown) const override {
    // Leaves before the scan, so a hidden rule costs no search.
    if (!shown.Has(ssp::language::RuleId::kVerbatimExpression)) return {};
    return VerbatimExpressions(script);
  }
  std::vector<Definition> Definitions(std::span<const Dictionary> dictionaries) const override {
    return FunctionDefinitions(dictionaries);
  }
  Reading Read(std::span<const Dictionary> dictionaries) const override {
    return ReadDictionaries(dictionaries);
  }
};

}  // namespace

std::vector<ScriptRemark> VerbatimExpressions(const Script& script) {
  static constexpr std::string_view kMessage =
      "%(...) reaches the baseware as written: YAYA puts in the value of %(...) only inside a "
      "\"...\" literal; write this literal in double quotes";
  const std::string_view text = script.text;
  std::vector<ScriptRemark> remarks;
  // "%", "(", ")" and line ends are never the second byte of a double-byte character, so the
  // bytes can be searched as they are; each search starts after the last one's end.
  for (std::size_t i = text.find("%("); i != std::string_view::npos; i = text.find("%(", i)) {
    // In "a%(b)c", i is 1 and end runs from 3 to the ")" at 4; the next step takes that in, giving
    // a remark at 1 of length 4. A line end or the end of the text stops the run and stays outside
    // the remark.
    std::size_t end = i + 2;
    while (end < text.size() && text[end] != ')' && text[end] != '\n' && text[end] != '\r') ++end;
    if (end < text.size() && text[end] == ')') ++end;
    remarks.push_back({i, end - i, ssp::language::RuleId::kVerbatimExpression, kMessage});
    i = end;
  }
  return remarks;
}

const Dialect& YayaDialect() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Yaya dialect;
  return dialect;
}

}  // namespace ssp::dialects::yaya
