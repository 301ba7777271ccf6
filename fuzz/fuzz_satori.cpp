// The Satori reader and the check of its scripts on fuzzed dictionaries: whatever the bytes, every
// byte of every script comes from a byte of its dictionary, every remark stays inside its script,
// and every finding and its edit stand inside the dictionary, in file order.
#include <vector>

#include "fuzz_dialect.h"
#include "fuzz_input.h"
#include "satori.h"

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const TextEncoding rules = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  const TextEncoding dictionary = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  // A replace.txt and a replace_after.txt (in one encoding) before a dictionary (in either).
  const Dictionary dictionaries[] = {{"replace.txt", in.Text(64), rules},
                                     {"replace_after.txt", in.Text(64), rules},
                                     {"dic.txt", in.Rest(), dictionary}};
  const std::vector<ssp::dialects::Script> scripts =
      ssp::dialects::satori::ReadScripts(dictionaries);
  CheckScriptOrigins(scripts, dictionaries);
  for (const ssp::dialects::Script& s : scripts) {
    FUZZ_CHECK(s.dictionary == 2);  // the rule files hold no scripts
    for (const ssp::dialects::ScriptRemark& r : s.remarks)
      FUZZ_CHECK(r.offset + r.length <= s.text.size());
  }
  (void)ssp::dialects::satori::NamesIn(dictionaries);
  CheckFindingsOf(ssp::dialects::satori::SatoriDialect(), dictionaries);
  return 0;
}
