/*
 * Turns the promises of the dialect readers into checks that end the run at the first one broken.
 * Origins are checked on scripts the caller has already read, while findings come from a full
 * check of the dictionaries run here.
 */
#include "fuzz_dialect.h"

#include <cstdint>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "fuzz_input.h"

void CheckScriptOrigins(std::span<const ssp::dialects::Script> scripts,
                        std::span<const ssp::dialects::Dictionary> dictionaries) {
  for (const ssp::dialects::Script& s : scripts) {
    // origin runs parallel to text, one entry per byte. The dictionary number is tested first
    // because the loop below indexes with it.
    FUZZ_CHECK(s.dictionary < dictionaries.size() && s.origin.size() == s.text.size());
    for (const std::uint32_t at : s.origin)
      FUZZ_CHECK(at < dictionaries[s.dictionary].bytes.size());
  }
}

void CheckFindingsOf(const ssp::dialects::Dialect& dialect,
                     std::span<const ssp::dialects::Dictionary> dictionaries) {
  const auto elements_of = [](std::string_view cp932) {
    return ssp::test_support::BuiltinSetElements<ssp::Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(932));
  };
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(dialect, dictionaries, {}, elements_of);
  for (const ssp::FileCheck& check : checks) {
    // Starts again at 0 for each result, as offsets count from the start of that result's own
    // file.
    std::size_t last = 0;
    for (const ssp::Finding& f : check.findings) {
      FUZZ_CHECK(f.offset >= last && f.offset + f.length <= check.source.file.size());
      last = f.offset;
      // An edit stays in the dictionary and replaces what the script has there.
      if (f.edit) FUZZ_CHECK(f.edit->offset + f.edit->length <= check.source.file.size());
    }
  }
}
