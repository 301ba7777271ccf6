// The YAYA reader and the check of its scripts on fuzzed dictionaries: whatever the bytes, every
// byte of every script comes from a byte of its dictionary, and every finding and its edit stand
// inside the dictionary, in file order.
#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "fuzz_input.h"
#include "yaya.h"

namespace {

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;

std::vector<ssp::Element> ElementsOf(std::string_view cp932) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  parser.SetInputString(std::string(cp932));
  std::vector<ssp::Element> elements;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    elements.push_back({m.Str, ssp::language::KindOfMarkType(m.MarkType)});
  }
  return elements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const TextEncoding first = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  const TextEncoding second = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  // Two dictionaries, so that macros and names of the first reach the second.
  const Dictionary dictionaries[] = {{"a.dic", in.Text(), first}, {"b.dic", in.Rest(), second}};
  for (const ssp::dialects::Script& s : ssp::dialects::yaya::ReadScripts(dictionaries)) {
    FUZZ_CHECK(s.dictionary < 2 && s.origin.size() == s.text.size());
    for (const std::uint32_t at : s.origin)
      FUZZ_CHECK(at < dictionaries[s.dictionary].bytes.size());
  }
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(ssp::dialects::yaya::YayaDialect(), dictionaries, {}, ElementsOf);
  for (const ssp::FileCheck& check : checks) {
    std::size_t last = 0;
    for (const ssp::Finding& f : check.findings) {
      FUZZ_CHECK(f.offset >= last && f.offset + f.length <= check.source.file.size());
      last = f.offset;
      // An edit stays in the dictionary and replaces what the script has there.
      if (f.edit) FUZZ_CHECK(f.edit->offset + f.edit->length <= check.source.file.size());
    }
  }
  return 0;
}
