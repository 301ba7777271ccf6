// The Aosora reader and the check of its scripts on fuzzed source files: whatever the bytes,
// every byte of every script comes from a byte of its file, every definition stands inside its
// file, and every finding and its edit stand inside the file, in file order.
#include "aosora.h"
#include "fuzz_dialect.h"
#include "fuzz_input.h"

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Two files, so that the functions of the first are called from the second.
  const Dictionary dictionaries[] = {{"a.as", in.Text(), TextEncoding::kUtf8},
                                     {"b.as", in.Rest(), TextEncoding::kUtf8}};
  CheckScriptOrigins(ssp::dialects::aosora::ReadScripts(dictionaries), dictionaries);
  for (const auto& d : ssp::dialects::aosora::Definitions(dictionaries))
    FUZZ_CHECK(d.dictionary < 2 && d.offset < dictionaries[d.dictionary].bytes.size());
  CheckFindingsOf(ssp::dialects::aosora::AosoraDialect(), dictionaries);
  return 0;
}
