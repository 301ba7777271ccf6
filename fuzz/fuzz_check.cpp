// ssparse's reading and checking on fuzzed files: whatever the bytes, the encoding is found and
// converted or every bad character reported, every element is placed where the engine found it,
// and the checker, its excerpts and its jsonl never fail.
#include <algorithm>

#include "LeadBytes.h"
#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_report.h"
#include "checker.h"
#include "fuzz_input.h"
#include "script_source.h"

namespace {

using namespace ssparse;

void ShowEach(const SourceText& source, const std::vector<Finding>& findings) {
  SourceExcerpt excerpt(source);
  std::size_t last = 0;
  for (const Finding& f : findings) {
    FUZZ_CHECK(f.offset >= last && f.offset + f.length <= source.file.size());
    last = f.offset;
    FUZZ_CHECK(!FindingText("f", f, &excerpt, {.color = true, .show_source = true}).empty());
    FUZZ_CHECK(!FindingJson("f", f).empty());
  }
}

ElementKind KindOf(TSsMarkUpType type) {
  switch (type) {
    case mtTag:
      return ElementKind::kTag;
    case mtMetaChar:
      return ElementKind::kMetaChar;
    case mtError:
      return ElementKind::kError;
    default:
      return ElementKind::kString;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const bool double_byte = in.Bool();
  const ScanSwitches switches{
      .leave_escape = in.Bool(), .escape_invalid_meta = in.Bool(), .double_byte = double_byte};
  const EncodingChoice choice = static_cast<EncodingChoice>(in.Byte() % 3);
  const std::string file = in.Rest();

  std::vector<UnconvertibleCharacter> bad;
  const SourceText source = DecodeSource(file, choice, bad);
  ShowEach(source, CheckPatternFile(source, true));
  ShowEach(source, CheckPatternFile(source, false));
  if (!bad.empty()) {
    FUZZ_CHECK(source.encoding == Encoding::kUtf8);
    ShowEach(source, EncodingFindings(source, bad));
    return 0;
  }
  if (const std::size_t zero = source.file.find('\0', source.text_begin);
      zero != std::string::npos) {
    ShowEach(source, {ZeroByteFinding(source, zero)});
    return 0;
  }

  TSsParser parser(nullptr, codepage::LeadBytesOfCodePage(double_byte ? 932 : 1252));
  parser.TagPattern().SetText(ssp::kBuiltinTags);
  parser.MetaPattern().SetText(ssp::kBuiltinMetas);
  parser.SetLeaveEscape(switches.leave_escape);
  parser.SetEscapeInvalidMeta(switches.escape_invalid_meta);
  parser.SetInputString(std::string(source.Cp932()));
  std::vector<Element> elements;
  ElementPlacer placer(source, switches);
  std::size_t next = source.text_begin;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    const ElementPlace place = placer.Next(m.Str, m.MarkType == mtString);
    // A UTF-8 file's element that begins inside a character is placed at that character.
    FUZZ_CHECK(place.offset <= next && place.offset + 4 > next);
    FUZZ_CHECK(place.offset + place.length <= source.file.size());
    if (source.encoding == Encoding::kCp932)
      FUZZ_CHECK(place.offset == static_cast<std::size_t>(m.Pos));
    next = std::max(next, place.offset + place.length);
    elements.push_back({m.Str, KindOf(m.MarkType)});
  }
  FUZZ_CHECK(next == source.file.size());
  ShowEach(source, CheckScript(source, elements, switches));
  return 0;
}
