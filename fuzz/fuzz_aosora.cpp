// The Aosora reader and the check of its scripts on fuzzed source files: whatever the bytes,
// every byte of every script comes from a byte of its file, every definition stands inside its
// file, and every finding and its edit stand inside the file, in file order.
#include "SsParser.h"
#include "aosora.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "fuzz_input.h"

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
  // Two files, so that the functions of the first are called from the second.
  const Dictionary dictionaries[] = {{"a.as", in.Text(), TextEncoding::kUtf8},
                                     {"b.as", in.Rest(), TextEncoding::kUtf8}};
  for (const ssp::dialects::Script& s : ssp::dialects::aosora::ReadScripts(dictionaries)) {
    FUZZ_CHECK(s.dictionary < 2 && s.origin.size() == s.text.size());
    for (const std::uint32_t at : s.origin)
      FUZZ_CHECK(at < dictionaries[s.dictionary].bytes.size());
  }
  for (const auto& d : ssp::dialects::aosora::Definitions(dictionaries))
    FUZZ_CHECK(d.dictionary < 2 && d.offset < dictionaries[d.dictionary].bytes.size());
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(ssp::dialects::aosora::AosoraDialect(), dictionaries, {}, ElementsOf);
  for (const ssp::FileCheck& check : checks) {
    std::size_t last = 0;
    for (const ssp::Finding& f : check.findings) {
      FUZZ_CHECK(f.offset >= last && f.offset + f.length <= check.source.file.size());
      last = f.offset;
      if (f.edit) FUZZ_CHECK(f.edit->offset + f.edit->length <= check.source.file.size());
    }
  }
  return 0;
}
