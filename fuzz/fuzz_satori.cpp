// The Satori reader and the check of its scripts on fuzzed dictionaries: whatever the bytes, every
// byte of every script comes from a byte of its dictionary, every remark stays inside its script,
// and every finding and its edit stand inside the dictionary, in file order.
#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "fuzz_input.h"
#include "satori.h"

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
  const TextEncoding rules = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  const TextEncoding dictionary = in.Bool() ? TextEncoding::kCp932 : TextEncoding::kUtf8;
  // A replace.txt and a replace_after.txt (in one encoding) before a dictionary (in either).
  const Dictionary dictionaries[] = {{"replace.txt", in.Text(64), rules},
                                     {"replace_after.txt", in.Text(64), rules},
                                     {"dic.txt", in.Rest(), dictionary}};
  for (const ssp::dialects::Script& s : ssp::dialects::satori::ReadScripts(dictionaries)) {
    FUZZ_CHECK(s.dictionary == 2 && s.origin.size() == s.text.size());
    for (const std::uint32_t at : s.origin)
      FUZZ_CHECK(at < dictionaries[s.dictionary].bytes.size());
    for (const ssp::dialects::ScriptRemark& r : s.remarks)
      FUZZ_CHECK(r.offset + r.length <= s.text.size());
  }
  (void)ssp::dialects::satori::NamesIn(dictionaries);
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(ssp::dialects::satori::SatoriDialect(), dictionaries, {}, ElementsOf);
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
