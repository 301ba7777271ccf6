// The YAYA reader and the check of its scripts on fuzzed dictionaries: whatever the bytes, every
// byte of every script comes from a byte of its dictionary, and every finding and its edit stand
// inside the dictionary, in file order.
#include "fuzz_dialect.h"
#include "fuzz_input.h"
#include "yaya.h"

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const TextEncoding first = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  const TextEncoding second = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  // Two dictionaries, so that macros and names of the first reach the second.
  const Dictionary dictionaries[] = {{"a.dic", in.Text(), first}, {"b.dic", in.Rest(), second}};
  CheckScriptOrigins(ssp::dialects::yaya::ReadScripts(dictionaries), dictionaries);
  CheckFindingsOf(ssp::dialects::yaya::YayaDialect(), dictionaries);
  return 0;
}
