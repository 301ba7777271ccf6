#include "check_file.h"

#include <algorithm>
#include <iterator>

namespace ssp {

std::optional<std::string> Utf16Form(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
  if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
  // Text of mostly ASCII in UTF-16 has a zero byte in every pair: at odd offsets little-endian,
  // at even ones big-endian. Judged on the start of the file, as it holds text if any part does.
  const std::size_t pairs = std::min<std::size_t>(bytes.size(), 512) / 2;
  if (pairs < 2) return std::nullopt;
  std::size_t even_zeros = 0, odd_zeros = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    even_zeros += bytes[2 * i] == '\0';
    odd_zeros += bytes[2 * i + 1] == '\0';
  }
  if (odd_zeros == pairs && even_zeros == 0) return "UTF-16LE";
  if (even_zeros == pairs && odd_zeros == 0) return "UTF-16BE";
  return std::nullopt;
}

namespace {

// The first bytes of binary files that a ghost ships (images, archives, programs), each with a
// byte that text does not begin with, so that no script is taken for one.
constexpr std::string_view kBinaryMagics[] = {"\x89PNG\r\n\x1a\n",
                                              "\xff\xd8\xff",
                                              "PK\x03\x04",
                                              "PK\x05\x06",
                                              "\x7f"
                                              "ELF",
                                              "\x1f\x8b",
                                              "7z\xbc\xaf\x27\x1c",
                                              "Rar!\x1a\x07"};

// Whether byte is a control byte that text does not hold: every byte below a space but tab,
// line feed, form feed, carriage return, the end-of-file mark 1A and escape, and DEL.
bool IsControlByte(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r' &&
          byte != 0x1a && byte != 0x1b) ||
         byte == 0x7f;
}

}  // namespace

bool LooksBinary(std::string_view bytes) {
  if (Utf16Form(bytes)) return false;
  for (const std::string_view magic : kBinaryMagics)
    if (bytes.starts_with(magic)) return true;
  // One pass over the first 8 KiB: a zero byte, or more than one control byte in 16.
  const std::string_view head = bytes.substr(0, 8192);
  std::size_t controls = 0;
  for (const char c : head) {
    if (c == '\0') return true;
    controls += IsControlByte(static_cast<unsigned char>(c));
  }
  return controls * 16 > head.size();
}

namespace {

// Whether most of the file's non-ASCII bytes are in problems of an encoding that was asked for
// while the bytes read as the other one: then the first finding says which one to try.
bool OtherEncodingLikely(const SourceText& source, const std::vector<EncodingProblem>& problems,
                         EncodingChoice asked) {
  if (asked == EncodingChoice::kAuto || DetectEncoding(source.file) == source.encoding)
    return false;
  std::size_t invalid = 0;
  for (const EncodingProblem& p : problems)
    if (p.kind == EncodingProblem::Kind::kInvalid) invalid += p.length;
  const auto non_ascii = static_cast<std::size_t>(std::count_if(
      source.file.begin(), source.file.end(), [](char c) { return (c & 0x80) != 0; }));
  return invalid != 0 && invalid * 2 > non_ascii;
}

void HintOtherEncoding(const SourceText& source, std::vector<Finding>& findings) {
  const bool utf8 = source.encoding == Encoding::kUtf8;
  for (Finding& f : findings) {
    if (f.rule != RuleId::kEncoding) continue;
    f.message += utf8 ? "; most of the file is not UTF-8: if it is code page 932, check it with "
                        "--input-encoding cp932"
                      : "; most of the file is not code page 932: if it is UTF-8, check it with "
                        "--input-encoding utf-8";
    return;
  }
}

void Append(std::vector<Finding>& to, std::vector<Finding> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

ScriptCodePage ScriptCodePageOf(EncodingChoice encoding) {
  switch (encoding) {
    case EncodingChoice::kCp932:
      return ScriptCodePage::kCodePage932;
    case EncodingChoice::kUtf8:
      return ScriptCodePage::kUnicode;
    case EncodingChoice::kAuto:
      break;
  }
  return ScriptCodePage::kSameAsFile;
}

namespace {

// What the script's ghost adds to its findings, on its elements as a parse gave them.
std::vector<Finding> GhostFindings(const SourceText& source, const ScriptElements& elements,
                                   const CheckSettings& settings) {
  return settings.ghost_check(source, elements);
}
std::vector<Finding> GhostFindings(const SourceText& source, const std::vector<Element>& elements,
                                   const CheckSettings& settings) {
  return settings.ghost_check(source, ScriptElements::From(source.Cp932(), elements));
}

// Checks the bytes in check.source.file, which stay there whatever happens.
template <typename ElementsFunction>
void CheckBytes(FileCheck& check, const CheckSettings& settings,
                const ElementsFunction& elements_of, FindingLimit limit) {
  limit.shown = limit.shown & settings.rules;
  if (const std::optional<std::string> utf16 = Utf16Form(check.source.file)) {
    if (limit.Shows(RuleId::kEncoding))
      check.findings.push_back(WholeFileFinding(
          check.source, RuleId::kEncoding,
          "the file is " + *utf16 +
              ", which scripts are never written in; save it as UTF-8 or as code page 932 "
              "(Shift_JIS) and check it again"));
    return;
  }
  std::vector<EncodingProblem> problems;
  SourceText& source = check.source;
  DecodeSourceInPlace(source, settings.input_encoding, problems);
  const bool meant_for_cp932 = settings.script_code_page == ScriptCodePage::kCodePage932 ||
                               (settings.script_code_page == ScriptCodePage::kSameAsFile &&
                                source.encoding == Encoding::kCp932);
  std::vector<Finding> findings = EncodingFindings(source, problems, meant_for_cp932, limit.shown);
  if (!findings.empty() && OtherEncodingLikely(source, problems, settings.input_encoding))
    HintOtherEncoding(source, findings);
  Append(findings, ZeroByteFindings(source, BlankZeroBytes(source), limit.shown));
  const auto elements = elements_of(source.Cp932());
  Append(findings, CheckScript(source, elements, settings.switches, &check.spans, limit));
  if (settings.ghost_check) Append(findings, GhostFindings(source, elements, settings));
  // Each group comes in file order, and most files have findings of one group only: the sort,
  // which moves every finding, is needed only where the groups interleave.
  const auto before = [](const Finding& a, const Finding& b) { return a.offset < b.offset; };
  if (!std::is_sorted(findings.begin(), findings.end(), before))
    std::stable_sort(findings.begin(), findings.end(), before);
  check.findings = limit.Cut(std::move(findings));
}

}  // namespace

FileCheck CheckFileBytes(std::string bytes, const CheckSettings& settings,
                         const ElementsOf& elements_of, const FindingLimit& limit) {
  FileCheck check;
  check.source.file = std::move(bytes);
  CheckBytes(check, settings, elements_of, limit);
  return check;
}

FileCheck CheckFileBytes(std::string bytes, const CheckSettings& settings,
                         const ScriptElementsOf& elements_of, const FindingLimit& limit) {
  FileCheck check;
  check.source.file = std::move(bytes);
  CheckBytes(check, settings, elements_of, limit);
  return check;
}

FileCheck CheckLentBytes(std::string& bytes, const CheckSettings& settings,
                         const ScriptElementsOf& elements_of, const FindingLimit& limit) {
  FileCheck check;
  check.source.file.swap(bytes);
  try {
    CheckBytes(check, settings, elements_of, limit);
  } catch (...) {
    bytes.swap(check.source.file);
    throw;
  }
  bytes.swap(check.source.file);
  return check;
}

}  // namespace ssp
