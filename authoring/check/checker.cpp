#include "checker.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "engine_messages.h"
#include "escapes.h"
#include "json_escape.h"
#include "lines.h"
#include "pattern_codes.h"
#include "tag_catalog.h"

namespace ssp {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// text as one line of valid UTF-8: every control character, and every byte that begins no UTF-8
// character (a stray byte of the file quoted in a message), written as "\xHH". Every format
// that carries the message is then valid UTF-8 whatever the file holds.
std::string OneLine(std::string text) {
  const auto needs_escape = [&text](std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      length = 1;
      return b < 0x20 || b == 0x7f;
    }
    char32_t code = 0;
    length = Utf8SequenceLength(text, i, code);
    if (length != 0) return false;
    length = 1;
    return true;
  };
  std::size_t i = 0, length = 0;
  while (i < text.size() && !needs_escape(i, length)) i += length;
  if (i == text.size()) return text;
  std::string escaped(text, 0, i);
  escaped.reserve(text.size() + kHexEscapeLength);
  for (; i < text.size(); i += length) {
    if (!needs_escape(i, length)) {
      escaped.append(text, i, length);
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(text[i]);
    escaped += "\\x";
    escaped += kHex[b >> 4];
    escaped += kHex[b & 0xF];
  }
  return escaped;
}

Finding MakeFinding(const SourceText& source, RuleId rule, std::string message, std::size_t offset,
                    std::size_t length) {
  Finding f;
  f.rule = rule;
  f.severity = RuleOf(rule).severity;
  f.message = OneLine(std::move(message));
  f.offset = offset;
  f.length = length;
  f.text = source.Utf8At(offset, length);
  return f;
}

// A backslash inserted at offset: the tag or meta word there becomes the text it is written as.
// The backslash is ASCII, the same byte in either encoding of the file.
Edit EscapeAt(std::size_t offset) {
  return {.offset = offset, .length = 0, .replacement = "\\", .safe = true};
}

// Sorts findings into file order.
std::vector<Finding> InFileOrder(std::vector<Finding> findings) {
  // Findings come mostly in order already (only open sections are found at the end).
  const auto before = [](const Finding& a, const Finding& b) { return a.offset < b.offset; };
  if (!std::is_sorted(findings.begin(), findings.end(), before))
    std::stable_sort(findings.begin(), findings.end(), before);
  return findings;
}

// Whether a "]" stands after a given offset on its line, for offsets asked in increasing order:
// each line is read once, for the place of its last "]" that no backslash escapes. An escaped
// line end is content, so such a line reads on into the next.
class LineCloses {
 public:
  explicit LineCloses(const SourceText& source) : source_(source), line_end_(source.text_begin) {}

  bool ClosedLaterOnLine(std::size_t offset) {
    const std::string_view file = source_.file;
    while (offset >= line_end_ && line_end_ < file.size()) ReadLineFrom(line_end_);
    return last_close_ != kNone && last_close_ >= offset;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void ReadLineFrom(std::size_t begin) {
    const std::string_view file = source_.file;
    // In UTF-8 no byte of a multi-byte character is ASCII, so stepping bytes finds the same "]".
    const bool cp932 = source_.FileCharacters() == Characters::kCp932;
    const auto is_lead = [cp932](unsigned char b) { return cp932 && IsCp932LeadByte(b); };
    last_close_ = kNone;
    std::size_t i = begin;
    while (i < file.size() && !IsLineEnd(file[i])) {
      const ssp::language::ContentStep step =
          ssp::language::StepContent(ssp::language::SizedText{file}, i, is_lead);
      if (step.done && step.at < file.size()) {
        last_close_ = step.at;  // a "]" of its own
        i = step.at + 1;
      } else {
        i = step.at;
      }
    }
    // The line end itself belongs to the line: an offset there has nothing after it.
    line_end_ = std::min(i + 1, file.size() + 1);
  }

  const SourceText& source_;
  std::size_t line_end_;
  std::size_t last_close_ = kNone;
};

// The section tags that come in pairs: an opening tag text (or its start) and the closing text.
struct SectionPair {
  std::string_view opens;   // a tag whose text begins so opens the section
  std::string_view closes;  // the tag text that closes it
  bool toggles;             // the same tag opens and closes
};
constexpr std::array<SectionPair, 4> kSections = {{{"\\_!", "\\_!", true},
                                                   {"\\_?", "\\_?", true},
                                                   {"\\__q[", "\\__q", false},
                                                   {"\\_a[", "\\_a", false}}};

struct OpenSection {
  std::size_t offset, length;
};

void TrackSections(std::string_view tag, const ElementPlace& place,
                   std::array<std::optional<OpenSection>, kSections.size()>& open) {
  for (std::size_t k = 0; k < kSections.size(); ++k) {
    const SectionPair& pair = kSections[k];
    if (tag == pair.closes && (open[k] || !pair.toggles)) {
      open[k].reset();
    } else if (pair.toggles ? tag == pair.opens : tag.starts_with(pair.opens)) {
      open[k] = OpenSection{place.offset, place.length};
    }
  }
}

// The catalog's encoding for a file.
catalog::Encoding CatalogEncoding(const SourceText& source) {
  return source.encoding == Encoding::kUtf8 ? catalog::Encoding::kUtf8 : catalog::Encoding::kCp932;
}

// A catalog message as UTF-8: its own words are, and what it quotes of a code page 932 file is
// ASCII but for a value that is not, decoded then.
std::string CatalogMessage(const SourceText& source, std::string message) {
  if (source.encoding == Encoding::kUtf8 || IsValidUtf8(message)) return message;
  return Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(message);
}

// " (did you mean %username?)" for near, the catalog's name a small edit away, else "".
std::string DidYouMean(std::optional<std::string_view> near) {
  return near ? " (did you mean " + std::string(*near) + "?)" : std::string();
}

// The replacement of [offset, offset + length) by a suggested word, offered only.
std::optional<Edit> SuggestionEdit(std::size_t offset, std::size_t length,
                                   std::optional<std::string_view> near) {
  if (!near || near->empty()) return std::nullopt;
  return Edit{.offset = offset, .length = length, .replacement = std::string(*near)};
}

// The catalog's verdicts on the tags of one script. A script repeats the same few tags (\h, \e,
// \s[0], \w9) thousands of times and a verdict depends on the tag's bytes alone, so each
// distinct short tag is judged once. The memo is bounded, so a script of distinct tags costs
// what judging each does.
class TagVerdicts {
 public:
  explicit TagVerdicts(catalog::Encoding encoding) : encoding_(encoding) {}

  const std::vector<catalog::Problem>& Of(std::string_view tag) {
    constexpr std::size_t kLongestKept = 64, kMostKept = 4096;
    if (const auto it = memo_.find(tag); it != memo_.end()) return it->second;
    if (tag.size() > kLongestKept || memo_.size() >= kMostKept) {
      fresh_ = catalog::CheckTag(tag, encoding_);
      return fresh_;
    }
    return memo_.emplace(std::string(tag), catalog::CheckTag(tag, encoding_)).first->second;
  }

 private:
  catalog::Encoding encoding_;
  std::map<std::string, std::vector<catalog::Problem>, std::less<>> memo_;
  std::vector<catalog::Problem> fresh_;
};

// The edit of a catalog problem of the tag at offset, if it has a certain one: a backslash
// before a name that is no tag (what the script shows today), or the "]" where its shape says
// the parameter ends. Both are ASCII, the same byte in either encoding of the file.
std::optional<Edit> CatalogEdit(const catalog::Problem& p, std::size_t offset) {
  if (p.unknown_name) return EscapeAt(offset + p.offset);
  if (p.close_at)
    return Edit{.offset = offset + *p.close_at, .length = 0, .replacement = "]", .safe = true};
  return std::nullopt;
}

// The rule of each kind of catalog problem: one rule for one problem, whether the tag list takes
// the tag or not.
RuleId RuleOfProblem(catalog::ProblemKind kind) {
  switch (kind) {
    case catalog::ProblemKind::kUnknownName:
      return RuleId::kUnknownTag;
    case catalog::ProblemKind::kNotClosed:
      return RuleId::kUnclosedParameter;
    case catalog::ProblemKind::kShape:
      return RuleId::kTagShape;
    case catalog::ProblemKind::kEmptyChoice:
      return RuleId::kEmptyChoice;
    case catalog::ProblemKind::kUnknownWord:
      return RuleId::kUnknownCommand;
    case catalog::ProblemKind::kSlip:
      return RuleId::kMissingBracket;
    case catalog::ProblemKind::kFullWidth:
      return RuleId::kFullwidthCharacter;
  }
  return RuleId::kTagShape;
}

// Whether the tag list took the tag that the catalog is asked about.
enum class Listed : bool { kNo, kYes };

// The catalog's findings for the tag at [offset, offset + length) of the file, each under the
// rule of its kind. A tag that the tag list takes but the catalog does not know is the list's
// own, and fine. Returns whether one of them says what is wrong with the tag itself (a "]" that
// looks missing inside a parameter does not), whether its rule is shown or not; only the
// findings of rules in shown are made.
bool CatalogFindings(const SourceText& source, std::size_t offset, std::size_t length,
                     Listed listed, TagVerdicts& verdicts, const RuleSet& shown,
                     std::vector<Finding>& findings) {
  const std::string_view text = std::string_view(source.file).substr(offset, length);
  bool wrong = false;
  for (const catalog::Problem& p : verdicts.Of(text)) {
    if (listed == Listed::kYes && p.unknown_name) continue;
    wrong = wrong || p.kind != catalog::ProblemKind::kSlip;
    const RuleId rule = RuleOfProblem(p.kind);
    if (!shown.Has(rule)) continue;
    const std::size_t at = std::min(p.offset, text.size());
    const std::size_t covered = std::min(p.length, text.size() - at);
    findings.push_back(
        MakeFinding(source, rule, CatalogMessage(source, p.message), offset + at, covered));
    findings.back().edit = CatalogEdit(p, offset);
    findings.back().suggestion = SuggestionEdit(offset + at, covered, p.suggestion);
  }
  return wrong;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The most digits of a run after a one-digit tag that a message quotes.
constexpr std::size_t kQuotedDigits = 12;

// What to write for a one-digit tag and the digits after it that were meant as one number: its
// bracketed form of the same shape (\s[10]), or for \w the milliseconds of \_w.
std::string WriteInstead(const catalog::Form& form, std::string_view number) {
  if (form.tag == "\\w") {
    if (number.size() > 9) return "; for a longer wait write \\_w[milliseconds]";
    return "; for " + std::string(number) + " \xC3\x97 50 ms write \\_w[" +
           std::to_string(std::stoull(std::string(number)) * 50) + "]";
  }
  for (const catalog::Form& f : catalog::Lookup(form.tag)) {
    if (f.attached == nullptr && f.brackets.size() == 1 && f.brackets[0].fields.size() == 1 &&
        f.brackets[0].fields[0].shape == form.attached->shape)
      return "; write " + std::string(form.tag) + "[" + std::string(number) + "]";
  }
  return {};
}

// A tag that takes one digit (\s1, \w1) right before more digits: the baseware reads the first
// digit only and shows the rest as text. Each digit of the run is read once here.
void DigitsAfterOneDigitTag(const SourceText& source, const ElementPlace& place,
                            const RuleSet& shown, std::vector<Finding>& findings) {
  const std::string_view file = source.file;
  const std::size_t after = place.offset + place.length;
  if (!shown.Has(RuleId::kOneDigit) || after >= file.size() || !IsAsciiDigit(file[after])) return;
  const std::string_view tag = file.substr(place.offset, place.length);
  const catalog::Form* form = catalog::FormOf(tag, CatalogEncoding(source));
  if (form == nullptr || form->attached == nullptr ||
      form->attached->shape->kind == catalog::ShapeKind::kNumber || !form->brackets.empty())
    return;
  std::size_t end = after;
  while (end < file.size() && IsAsciiDigit(file[end])) ++end;
  const std::size_t quoted = std::min(end - after, kQuotedDigits);
  const std::string more =
      std::string(file.substr(after, quoted)) + (end - after > quoted ? "\xE2\x80\xA6" : "");
  const std::string number = std::string(tag.substr(form->tag.size())) + more;
  findings.push_back(
      MakeFinding(source, RuleId::kOneDigit,
                  std::string(form->tag) + number + " is " + std::string(tag) + " then the text " +
                      more + (end - after > quoted ? std::string() : WriteInstead(*form, number)),
                  place.offset, end - place.offset));
}

// The rule of the finding for an error tag that the catalog has nothing to say about.
RuleId UnknownTagRule(bool unclosed_bracket, std::string_view bytes) {
  if (bytes.size() == 2 && static_cast<unsigned char>(bytes[1]) < 0x20) return RuleId::kUnknownTag;
  return unclosed_bracket ? RuleId::kUnclosedParameter : RuleId::kUnknownTag;
}

// The finding for an error tag that the catalog has nothing to say about.
Finding UnknownTag(const SourceText& source, std::string_view bytes, const ElementPlace& place,
                   bool unclosed_bracket) {
  const std::string text = source.Utf8At(place.offset, place.length);
  if (bytes.size() == 2 && static_cast<unsigned char>(bytes[1]) < 0x20) {
    Finding f = MakeFinding(source, RuleId::kUnknownTag,
                            std::string("a backslash before ") +
                                (IsLineEnd(bytes[1]) ? "the line end" : "a control byte") +
                                " begins no tag; to show it as text, write \\\\",
                            place.offset, 1);
    f.edit = EscapeAt(place.offset);
    return f;
  }
  if (unclosed_bracket)
    return MakeFinding(source, RuleId::kUnclosedParameter,
                       "the parameter of " + text + " is not closed: no \"]\" follows on its line",
                       place.offset, place.length);
  // A tag of the catalog that the tag list given leaves out.
  return MakeFinding(source, RuleId::kUnknownTag,
                     text + " is not in the tag list; add a line for it, or write \\" + text +
                         " to show the backslash as text",
                     place.offset, place.length);
}

// The most bytes after a full-width backslash or yen sign that are read to tell whether they
// would make a tag: enough for a tag name and a short parameter, and a bound on the work.
constexpr std::size_t kFullWidthWindow = 48;

// A full-width backslash (＼) or yen sign (￥) typed for the backslash before a tag, at i of a
// text run that ends at end: the text after it, after a backslash, is a tag of the catalog.
// Returns the sign's length, else 0.
std::size_t FullWidthBackslashAt(const SourceText& source, std::size_t i, std::size_t end) {
  static constexpr std::string_view kCp932Signs[] = {"\x81\x5f", "\x81\x8f"};
  static constexpr std::string_view kUtf8Signs[] = {"\xef\xbc\xbc", "\xef\xbf\xa5"};
  const std::string_view file = source.file;
  for (const std::string_view sign :
       source.encoding == Encoding::kUtf8 ? kUtf8Signs : kCp932Signs) {
    if (file.compare(i, sign.size(), sign) != 0) continue;
    const std::size_t after = i + sign.size();
    // A letter, "_" or "!" must follow: "￥100" is a price, not \1 and "00".
    if (after >= end || !(IsAsciiLetter(file[after]) || file[after] == '_' || file[after] == '!'))
      return 0;
    std::string tag = "\\";
    tag.append(file, after, std::min(kFullWidthWindow, end - after));
    return catalog::FormOf(tag, CatalogEncoding(source)) != nullptr ? sign.size() : 0;
  }
  return 0;
}

// A full-width percent sign typed for the "%" of a meta word, at i of a text run that ends at
// end: after an ASCII percent sign, the text is a meta word of the catalog. Returns the sign's
// length, else 0.
std::size_t FullWidthPercentAt(const SourceText& source, std::size_t i, std::size_t end) {
  const std::string_view file = source.file;
  const auto sign = catalog::FullWidthAsciiAt(file.substr(0, end), i, CatalogEncoding(source));
  if (!sign || sign->ascii != '%') return 0;
  const std::size_t after = i + sign->length;
  if (after >= end || !IsAsciiLetter(file[after])) return 0;
  std::string meta = "%";
  meta.append(file, after, std::min(kFullWidthWindow, end - after));
  return catalog::FormOf(meta, CatalogEncoding(source)) != nullptr ? sign->length : 0;
}

// The bytes of the meta word's name after a "%" at i: ASCII letters, digits and "_".
std::size_t MetaWordLength(const SourceText& source, std::size_t i, std::size_t end) {
  const std::string_view file = source.file;
  std::size_t n = i;
  while (n < end && n - i < kFullWidthWindow &&
         (IsAsciiLetter(file[n]) || IsAsciiDigit(file[n]) || file[n] == '_'))
    ++n;
  return n - i;
}

// In a text run: "%" before letters that no meta line took, and a full-width backslash or yen
// sign typed for the backslash of a tag; each looked for only when its rule is shown.
void FindInText(const SourceText& source, const ElementPlace& place, const RuleSet& shown,
                std::vector<Finding>& findings) {
  const bool metas = shown.Has(RuleId::kUnknownMeta);
  const bool percents = shown.Has(RuleId::kFullwidthCharacter);
  const bool backslashes = shown.Has(RuleId::kFullwidthBackslash);
  const std::string_view file = source.file;
  const std::size_t end = place.offset + place.length;
  for (std::size_t i = place.offset; i < end;) {
    if (file[i] == '\\') {
      i += 2;  // an escape pair
      continue;
    }
    if (file[i] == '%' && i + 1 < end && IsAsciiLetter(file[i + 1])) {
      std::size_t word = i + 1;
      while (word < end && IsAsciiLetter(file[word])) ++word;
      if (!metas) {
        i = word;
        continue;
      }
      const std::string text = source.Utf8At(i, word - i);
      const std::optional<std::string_view> near = catalog::SuggestName(text);
      findings.push_back(MakeFinding(source, RuleId::kUnknownMeta,
                                     text + " is not a known meta word" + DidYouMean(near) +
                                         "; to show the percent sign as text, write \\" + text,
                                     i, word - i));
      findings.back().edit = EscapeAt(i);
      findings.back().suggestion = SuggestionEdit(i, word - i, near);
      i = word;
      continue;
    }
    // A full-width sign is one character, so stepping over it as one is the same step.
    if (const std::size_t sign = percents ? FullWidthPercentAt(source, i, end) : 0) {
      const std::string word = source.Utf8At(i + sign, MetaWordLength(source, i + sign, end));
      findings.push_back(MakeFinding(
          source, RuleId::kFullwidthCharacter,
          catalog::FullWidthName('%') + " before " + word + "; write %" + word, i, sign));
      // Offered, not applied: the meta word changes what the script shows.
      findings.back().edit = Edit{.offset = i, .length = sign, .replacement = "%"};
      i += sign;
      continue;
    }
    if (const std::size_t sign = backslashes ? FullWidthBackslashAt(source, i, end) : 0) {
      findings.push_back(MakeFinding(source, RuleId::kFullwidthBackslash,
                                     source.Utf8At(i, sign) + " before \"" +
                                         source.Utf8At(i + sign, 1) +
                                         "\" is a full-width sign, not the backslash of a tag; "
                                         "write \\ in its place",
                                     i, sign));
      // Offered, not applied: the tag changes what the script does, not only how it is written.
      findings.back().edit = Edit{.offset = i, .length = sign, .replacement = "\\"};
      i += sign;
      continue;
    }
    i += CharacterLength(file, i, source.FileCharacters());
  }
}

// Whether the tag opens or closes a section that shows its content as written (\_? and \_!):
// no tag or meta word inside one is a finding.
bool TogglesLiteralSection(std::string_view tag) { return tag == "\\_?" || tag == "\\_!"; }

}  // namespace

std::vector<Finding> FindingLimit::Cut(std::vector<Finding> findings) const {
  findings.erase(std::remove_if(findings.begin(), findings.end(),
                                [&](const Finding& f) { return !shown.Has(f.rule); }),
                 findings.end());
  if (max != 0 && findings.size() > max) findings.resize(max);
  return findings;
}

namespace {

// The bytes and kind of element n, of either list.
std::string_view BytesOf(const std::vector<Element>& elements, std::size_t n) {
  return elements[n].bytes;
}
ElementKind KindOf(const std::vector<Element>& elements, std::size_t n) { return elements[n].kind; }
std::string_view BytesOf(const ScriptElements& elements, std::size_t n) {
  return elements.Bytes(n);
}
ElementKind KindOf(const ScriptElements& elements, std::size_t n) { return elements.Kind(n); }

template <typename Elements>
std::vector<Finding> CheckElements(const SourceText& source, const Elements& elements,
                                   ScanSwitches switches, std::vector<ElementSpan>* spans,
                                   const FindingLimit& limit) {
  std::vector<Finding> findings;
  // Once limit.max findings are kept, one at an element's offset or later comes after all of
  // them in file order (it is made later, and sorting keeps that order at equal offsets): from
  // there on only the sections are followed, whose findings are made at the end.
  std::size_t last_kept = 0;  // the largest offset of a finding kept
  // Only findings of rules shown are made.
  const RuleSet& shown = limit.shown;
  const auto note_kept = [&](std::size_t from) {
    for (std::size_t i = from; i < findings.size(); ++i)
      last_kept = std::max(last_kept, findings[i].offset);
  };
  const auto full_before = [&](std::size_t offset) {
    return limit.max != 0 && findings.size() >= limit.max && offset >= last_kept;
  };
  const std::size_t count = elements.size();
  if (spans != nullptr) {
    spans->clear();
    spans->reserve(count);
  }
  // Each element is placed once, one ahead of the one checked (an error tag reads the text run
  // after it): the places of a whole script are never held at once.
  // Findings are placed in lines at the end, each once: the elements need only their offsets.
  ElementPlacer placer(source, switches, ElementPlacer::Lines::kNotCounted);
  const auto place_of = [&](std::size_t n) {
    return placer.Next(BytesOf(elements, n), KindOf(elements, n) == ElementKind::kString);
  };
  ElementPlace next_place = count != 0 ? place_of(0) : ElementPlace{};
  LineCloses closes(source);
  TagVerdicts verdicts(CatalogEncoding(source));
  std::array<std::optional<OpenSection>, kSections.size()> open;
  const std::string_view file = source.file;
  std::string_view literal_section;  // the tag that opened the section shown as written
  for (std::size_t n = 0; n < count; ++n) {
    const std::string_view bytes = BytesOf(elements, n);
    const ElementKind kind = KindOf(elements, n);
    const ElementPlace place = next_place;
    if (n + 1 < count) next_place = place_of(n + 1);
    if (spans != nullptr)
      spans->push_back({static_cast<std::uint32_t>(place.offset),
                        static_cast<std::uint32_t>(place.length), kind});
    if (!literal_section.empty()) {
      if (kind == ElementKind::kTag && bytes == literal_section) {
        literal_section = {};
        TrackSections(bytes, place, open);
      }
      continue;
    }
    if (kind == ElementKind::kTag) TrackSections(bytes, place, open);
    if (kind == ElementKind::kTag && TogglesLiteralSection(bytes)) {
      literal_section = bytes;
      continue;
    }
    if (full_before(place.offset)) continue;
    const std::size_t from = findings.size();
    const std::size_t after = place.offset + place.length;
    const bool unclosed_bracket = (kind == ElementKind::kTag || kind == ElementKind::kError) &&
                                  after < file.size() && file[after] == '[' &&
                                  !closes.ClosedLaterOnLine(after + 1);
    if (kind == ElementKind::kError) {
      // The catalog reads the error tag with the text run after it, where its brackets are;
      // each run is read for the one tag before it, so the work stays linear.
      const bool text_follows = n + 1 < count && KindOf(elements, n + 1) == ElementKind::kString;
      const std::size_t length =
          text_follows ? next_place.offset + next_place.length - place.offset : place.length;
      if (!CatalogFindings(source, place.offset, length, Listed::kNo, verdicts, shown, findings) &&
          shown.Has(UnknownTagRule(unclosed_bracket, bytes)))
        findings.push_back(UnknownTag(source, bytes, place, unclosed_bracket));
    } else if (unclosed_bracket && shown.Has(RuleId::kUnclosedParameter)) {
      findings.push_back(MakeFinding(source, RuleId::kUnclosedParameter,
                                     "\"[\" after " + source.Utf8At(place.offset, place.length) +
                                         " is not taken by it, and no \"]\" closes it on this "
                                         "line",
                                     after, 1));
    }
    if (kind == ElementKind::kTag) {
      CatalogFindings(source, place.offset, place.length, Listed::kYes, verdicts, shown, findings);
      DigitsAfterOneDigitTag(source, place, shown, findings);
    }
    if (kind == ElementKind::kString) FindInText(source, place, shown, findings);
    note_kept(from);
  }
  for (const std::optional<OpenSection>& section : open) {
    if (!section || !shown.Has(RuleId::kOpenSection)) continue;
    const std::string text = source.Utf8At(section->offset, section->length);
    findings.push_back(MakeFinding(source, RuleId::kOpenSection,
                                   text + " opens a section that is not closed by the end of the "
                                          "script",
                                   section->offset, section->length));
  }
  return limit.Cut(InFileOrder(std::move(findings)));
}

}  // namespace

ScriptElements::ScriptElements(std::string_view script) : script_(script) {
  if (script.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a script of 4 GiB or more");
}

void ScriptElements::Add(std::string_view bytes, ElementKind kind) {
  const auto length = static_cast<std::uint32_t>(bytes.size());
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - own_.size())
    throw std::length_error("elements of 4 GiB or more");
  if (next_ != std::string_view::npos && script_.substr(next_, bytes.size()) == bytes) {
    items_.push_back({static_cast<std::uint32_t>(next_), length, kind, false});
    next_ += bytes.size();
    return;
  }
  // Not the script's next bytes: from here on the script's place is not known without the
  // plug-in's switches, and every later element keeps its own bytes.
  next_ = std::string_view::npos;
  items_.push_back({static_cast<std::uint32_t>(own_.size()), length, kind, true});
  own_.append(bytes);
}

std::string_view ScriptElements::Bytes(std::size_t i) const {
  const Item& item = items_[i];
  return std::string_view(item.own ? own_ : script_).substr(item.offset, item.length);
}

ScriptElements ScriptElements::From(std::string_view script, const std::vector<Element>& elements) {
  ScriptElements lean(script);
  lean.items_.reserve(elements.size());
  for (const Element& e : elements) lean.Add(e.bytes, e.kind);
  return lean;
}

std::vector<Element> ScriptElements::ToElements() const {
  std::vector<Element> elements;
  elements.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) elements.push_back({std::string(Bytes(i)), Kind(i)});
  return elements;
}

std::vector<Finding> CheckScript(const SourceText& source, const std::vector<Element>& elements,
                                 ScanSwitches switches, std::vector<ElementSpan>* spans,
                                 const FindingLimit& limit) {
  return CheckElements(source, elements, switches, spans, limit);
}

std::vector<Finding> CheckScript(const SourceText& source, const ScriptElements& elements,
                                 ScanSwitches switches, std::vector<ElementSpan>* spans,
                                 const FindingLimit& limit) {
  return CheckElements(source, elements, switches, spans, limit);
}

namespace {

struct PatternLine {
  std::size_t number;  // from 1, empty lines counted
  std::size_t offset;  // in the file
  std::string_view bytes;
};

// The lines of a pattern file as the plug-in splits them: at CR LF, LF or a lone CR.
std::vector<PatternLine> LinesOf(const SourceText& source) {
  std::vector<PatternLine> lines;
  ssp::language::ForEachLine(std::string_view(source.file).substr(source.text_begin),
                             [&](std::string_view bytes, std::size_t at) {
                               lines.push_back({lines.size() + 1, source.text_begin + at, bytes});
                             });
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string UnknownCodeMessage(char letter) {
  std::string message = "%";
  message += letter;
  message += " is no code; it matches \"";
  message += letter;
  message += "\" as written";
  return message;
}

// The bytes of line up to its first code: what it matches literally before anything varies.
// literal tells whether the whole line is that.
std::string_view LiteralStart(std::string_view line, bool& literal) {
  const std::size_t percent = line.find(ssp::language::kCodeSign);
  literal = percent == std::string_view::npos;
  return line.substr(0, literal ? line.size() : percent);
}

}  // namespace

std::vector<Finding> CheckPatternFile(const SourceText& source, bool tags, const RuleSet& shown) {
  std::vector<Finding> findings;
  const std::vector<PatternLine> lines = LinesOf(source);
  if (tags && shown.Has(RuleId::kPatternEmpty) &&
      std::all_of(lines.begin(), lines.end(),
                  [](const PatternLine& line) { return line.bytes.empty(); }))
    findings.push_back(WholeFileFinding(source, RuleId::kPatternEmpty,
                                        "the tag file has no line, so every backslash sequence in "
                                        "a script will be an error; list the tags, one a line"));
  // Fully literal lines so far (a tag line's "!" written as a backslash): a later line that
  // begins with one of them can never match, as that earlier line takes its first bytes first.
  std::set<std::string, std::less<>> literal_lines;
  for (const PatternLine& line : lines) {
    if (line.bytes.empty()) continue;
    const bool faulty = tags && !ssp::language::IsTagLineStart(line.bytes[0]);
    const bool meta_percent = !tags && line.bytes[0] == '%';
    if (faulty && shown.Has(RuleId::kPatternSyntax))
      findings.push_back(MakeFinding(
          source, RuleId::kPatternSyntax,
          Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(
              ssp::language::FaultyTagLineMessage(static_cast<long long>(line.number))) +
              ": " + std::string(ssp::language::kTagLineStartRule),
          line.offset, line.bytes.size()));
    if (meta_percent && shown.Has(RuleId::kPatternMetaPercent))
      findings.push_back(MakeFinding(
          source, RuleId::kPatternMetaPercent,
          "a meta line is matched after the percent sign, so it never begins with one; write \"" +
              source.Utf8At(line.offset + 1, line.bytes.size() - 1) + "\"",
          line.offset, line.bytes.size()));
    if (shown.Has(RuleId::kPatternBlank) &&
        (IsBlank(line.bytes.front()) || IsBlank(line.bytes.back())))
      findings.push_back(MakeFinding(source, RuleId::kPatternBlank,
                                     "the line begins or ends with a blank, which it must then "
                                     "match",
                                     line.offset, line.bytes.size()));
    for (std::size_t i = meta_percent ? 2 : 0;
         shown.Has(RuleId::kPatternCode) && i < line.bytes.size();) {
      if (line.bytes[i] != ssp::language::kCodeSign) {
        i += CharacterLength(line.bytes, i, source.FileCharacters());
        continue;
      }
      if (i + 1 < line.bytes.size() && IsAsciiLetter(line.bytes[i + 1]) &&
          !ssp::language::IsCodeLetter(static_cast<unsigned char>(line.bytes[i + 1])))
        findings.push_back(MakeFinding(source, RuleId::kPatternCode,
                                       UnknownCodeMessage(line.bytes[i + 1]), line.offset + i, 2));
      i += 2;
    }
    bool literal = false;
    std::string start(LiteralStart(line.bytes, literal));
    if (faulty || !shown.Has(RuleId::kPatternUnreachable)) continue;
    if (tags) start[0] = '\\';  // "!" stands for the backslash too
    for (std::size_t n = 1; n <= start.size(); ++n) {
      if (!literal_lines.contains(std::string_view(start).substr(0, n))) continue;
      findings.push_back(MakeFinding(source, RuleId::kPatternUnreachable,
                                     "this line can never match: an earlier line takes \"" +
                                         source.Utf8At(line.offset, n) + "\" first",
                                     line.offset, line.bytes.size()));
      break;
    }
    if (literal) literal_lines.insert(start);
  }
  return InFileOrder(std::move(findings));
}

std::vector<Finding> EncodingFindings(const SourceText& source,
                                      const std::vector<EncodingProblem>& problems,
                                      bool meant_for_cp932, const RuleSet& shown) {
  std::vector<Finding> findings;
  if (!shown.Has(RuleId::kEncoding)) return findings;
  for (const EncodingProblem& p : problems) {
    if (p.kind == EncodingProblem::Kind::kNoCp932Form && !meant_for_cp932) continue;
    findings.push_back(MakeFinding(source, RuleId::kEncoding, p.reason, p.offset, p.length));
  }
  return InFileOrder(std::move(findings));
}

std::vector<Finding> ZeroByteFindings(const SourceText& source,
                                      const std::vector<std::size_t>& offsets,
                                      const RuleSet& shown) {
  std::vector<Finding> findings;
  if (!shown.Has(RuleId::kZeroByte)) return findings;
  for (const std::size_t offset : offsets)
    findings.push_back(MakeFinding(source, RuleId::kZeroByte,
                                   "a zero byte in the script; the host's text ends there, so "
                                   "the plug-in would see nothing after it",
                                   offset, 1));
  return InFileOrder(std::move(findings));
}

Finding WholeFileFinding(const SourceText& source, RuleId rule, std::string message) {
  Finding f = MakeFinding(source, rule, std::move(message), 0, 0);
  f.text.clear();
  return f;
}

}  // namespace ssp
