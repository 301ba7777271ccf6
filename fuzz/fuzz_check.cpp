// ssparse's reading and checking on fuzzed files: whatever the bytes, the encoding is found and
// converted or every bad character reported, every element is placed where the engine found it,
// and the checker, its excerpts and its jsonl never fail.
#include <algorithm>

#include "SsParser.h"
#include "builtin_elements.h"
#include "builtin_patterns.h"
#include "check_file.h"
#include "checker.h"
#include "code_pages.h"
#include "finding_lines.h"
#include "fuzz_input.h"
#include "script_source.h"

namespace {

using namespace ssp;

// Builds one excerpt and one line index for the source and reuses them for the whole list, so
// findings must come in file order. Each must then give non-empty text, with color and source
// lines on, and non-empty JSON.
void ShowEach(const SourceText& source, const std::vector<Finding>& findings) {
  SourceExcerpt excerpt(source, 80);
  const LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
  const std::vector<FindingPlace> places = PlacesOf(lines, findings, ColumnCount::kCharacters);
  // Offset of the previous finding: two findings may share an offset, but none may start before
  // the one ahead of it.
  std::size_t last = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    FUZZ_CHECK(f.offset >= last && f.offset + f.length <= source.file.size());
    last = f.offset;
    FUZZ_CHECK(
        !FindingText("f", f, places[i], &excerpt, {.color = true, .show_source = true}).empty());
    FUZZ_CHECK(!FindingJson("f", f, places[i]).empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const bool double_byte = in.Bool();
  const ScanSwitches switches{
      .leave_escape = in.Bool(), .escape_invalid_meta = in.Bool(), .double_byte = double_byte};
  // The remainder keeps the cast within 0 to 2, so a byte of 7 gives 1.
  const EncodingChoice choice = static_cast<EncodingChoice>(in.Byte() % 3);
  const auto code_page = static_cast<ScriptCodePage>(in.Byte() % 3);
  const std::string file = in.Rest();

  std::vector<EncodingProblem> problems;
  SourceText source = DecodeSource(file, choice, problems);
  ShowEach(source, CheckPatternFile(source, true));
  ShowEach(source, CheckPatternFile(source, false));
  for (const EncodingProblem& p : problems)
    FUZZ_CHECK(p.length != 0 && p.offset + p.length <= source.file.size());
  // Comes after the two pattern checks, which therefore run on the source as decoded.
  BlankZeroBytes(source);

  // The lead bytes follow the same double_byte flag that the placer gets in switches; if they
  // differed, engine and placer would split characters differently.
  const auto elements_of = [&](std::string_view cp932) {
    ssp::test_support::EngineSetup setup;
    setup.leave_escape = switches.leave_escape;
    setup.escape_invalid_meta = switches.escape_invalid_meta;
    return ssp::test_support::EngineElements<Element>(
        std::string(cp932), ssp::language::LeadBytesOfCodePage(double_byte ? 932 : 1252), setup);
  };
  const std::vector<Element> elements = elements_of(source.Cp932());
  ElementPlacer placer(source, switches);
  // The furthest end of the places so far. With next at 10, an element may start at 7 to 10: a gap
  // fails, a step back into a character of up to four bytes passes.
  std::size_t next = source.text_begin;
  for (const Element& e : elements) {
    const ElementPlace place = placer.Next(e.bytes, e.kind == ElementKind::kString);
    // A UTF-8 file's element that begins inside a character is placed at that character.
    FUZZ_CHECK(place.offset <= next && place.offset + 4 > next);
    FUZZ_CHECK(place.offset + place.length <= source.file.size());
    // An element placed back at its character's start may end no later than the one before, so
    // next must not move backwards.
    next = std::max(next, place.offset + place.length);
  }
  // With no gaps allowed above, this means the elements cover the text to its last byte.
  FUZZ_CHECK(next == source.file.size());
  const CheckSettings settings{choice, code_page, switches};
  // Starts again from the raw bytes, so its findings are held against the source it returns, not
  // the one changed above.
  const FileCheck check = CheckFileBytes(file, settings, elements_of);
  ShowEach(check.source, check.findings);
  return 0;
}
