// What the tests of the dialect readers and of the check through them share: a ghost's loaded
// dictionaries read from disk, a script's elements under the built-in set, and the findings of a
// fixture ghost listed with their places.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "finding_places.h"

namespace ssp::test_support {

// The bytes of the file at path; "" when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// The files that ghost loads, read from disk, in its order.
inline std::vector<ssp::dialects::Dictionary> LoadedDictionaries(
    const ssp::dialects::GhostFiles& ghost) {
  std::vector<ssp::dialects::Dictionary> dictionaries;
  for (const auto& f : ghost.loaded)
    dictionaries.push_back({f.path.string(), ReadFileBytes(f.path), f.encoding});
  return dictionaries;
}

// A script's elements as the engine parses them under the built-in set in code page 932: the
// ElementsOf that the check of dictionaries is given.
inline std::vector<ssp::Element> BuiltinSetElementsOf(std::string_view cp932) {
  return BuiltinSetElements<ssp::Element>(std::string(cp932),
                                          ssp::language::LeadBytesOfCodePage(932));
}

// What a listed finding says after its place: "error unknown-tag".
inline std::string SeverityAndRule(const ssp::Finding& f) {
  return (f.severity == ssp::Severity::kError ? "error " : "warning ") +
         std::string(ssp::RuleName(f.rule));
}

// What a listed finding says after its place: "unknown-tag \y", the rule and the text found.
inline std::string RuleAndText(const ssp::Finding& f) {
  return std::string(ssp::RuleName(f.rule)) + " " + f.text;
}

// The findings of the ghost whose master folder is master, its loaded files read from disk and
// checked together through dialect: "FILE:LINE:COLUMN " and what(finding), FILE relative to
// master with "/", in the order of the files and then of the findings. A master folder that is
// no ghost of the dialect fails the test.
inline std::vector<std::string> FixtureFindings(const ssp::dialects::Dialect& dialect,
                                                const std::filesystem::path& master,
                                                std::string (*what)(const ssp::Finding&)) {
  const auto ghost = dialect.Discover(master);
  if (!ghost) {
    ADD_FAILURE() << master << " is no " << dialect.Name() << " ghost";
    return {};
  }
  const std::vector<ssp::dialects::Dictionary> dictionaries = LoadedDictionaries(*ghost);
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(dialect, dictionaries, {}, BuiltinSetElementsOf);
  std::vector<std::string> found;
  for (std::size_t k = 0; k < checks.size(); ++k)
    for (const ssp::Finding& f : checks[k].findings)
      found.push_back(std::filesystem::relative(ghost->loaded[k].path, master).generic_string() +
                      ":" + LineColumn(checks[k].source, f) + " " + what(f));
  return found;
}

}  // namespace ssp::test_support
