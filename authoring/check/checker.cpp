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

const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {"unknown-tag", Severity::kError,
       "a backslash sequence that is no known tag, or a tag that the tag list leaves out",
       "No tag line of the pattern set takes it, so the baseware does not know it either: a "
       "misspelt tag does nothing of what was meant, and a backslash meant as text (a stray one "
       "before a word) must be written \\\\. In a YAYA dictionary a literal is checked when YAYA "
       "may show it: a candidate of an event, or text that flows into one; a literal that only "
       "file, text, pattern or SAORI functions, comparisons or indexes take is data. Where the "
       "dictionary does not show its use, a literal that looks like a path, a URL, "
       "percent-encoded text or a regular expression is data, one with a documented tag a "
       "script, and any other is checked with warnings only, whose message says why it was "
       "taken for a script.",
       "\\h\\yこんにちは\\あ\\e",
       "\\h\\\\yこんにちは\\\\あ\\e   (the backslash as text: --fix writes it), or the tag "
       "that was meant"},
      {"zero-byte", Severity::kError, "a zero byte: the host's text ends there",
       "The host hands texts over up to their first zero byte, so the plug-in never sees the "
       "rest of the script.",
       "\\h\\s[0]<00>こんにちは\\e",
       "\\h\\s[0]こんにちは\\e   (a file of zero bytes at every other place is UTF-16: save "
       "it as code page 932 or UTF-8)"},
      {"encoding", Severity::kError,
       "bytes that are no character of the file's encoding, or a character that the script's "
       "code page cannot hold",
       "The plug-in reads code page 932: a character without a form there cannot reach it, "
       "and U+00A5 ¥ or U+203E ‾ would become a backslash or a tilde and change the script.",
       "\\h価格は¥100です\\e   (in a UTF-8 file)", "\\h価格は￥100です\\e   (U+FFE5)"},
      {"unclosed-parameter", Severity::kError,
       "a tag's parameter that no \"]\" closes: a \"[\" after a tag with no \"]\" later on "
       "its line",
       "A tag whose parameter is not closed does not take it: the tag stands alone or is an "
       "error, and the \"[\" and what follows are shown as text.",
       "\\x[noclear\\e   \\_w[500です",
       "\\x[noclear]\\e   \\_w[500]です   (--fix writes "
       "the \"]\" after a number)"},
      {"tag-shape", Severity::kError,
       "a known tag whose parameters no form of it takes: a word a typo away from a known one, a "
       "parameter missing, empty or not of its shape",
       "The tag list takes the tag, so nothing shows it as an error, but the baseware reads its "
       "parameters by their documented form: a misspelt command or value, or a parameter of "
       "the wrong kind, is ignored or does something else.",
       "\\![quicksession,true]", "\\![quicksection,true]"},
      {"empty-choice", Severity::kWarning,
       "a choice whose ID is empty (\\q[label,], \\q0[][label])",
       "Picking the choice does nothing: no event is raised and no script runs. Ghosts do this "
       "on purpose for a choice that only closes the balloon; elsewhere the ID was forgotten.",
       "\\q[はい,]", "\\q[はい,OnYes]"},
      {"unknown-command", Severity::kWarning,
       "a command word of \\![...], \\f[...] or \\![set,...] that no form has and no known "
       "word is near",
       "The baseware ignores a command it does not know, so the tag does nothing. A word newer "
       "than the tag catalog is reported too: turn the rule off if the baseware knows it.",
       "\\![Abrir,calendar]", "\\![open,calendar]"},
      {"one-digit", Severity::kWarning,
       "a tag that takes one digit right before more digits (\\s10, \\w10)",
       "\\s, \\p, \\b and \\w read one digit only: the digits after it are shown as "
       "text, and the surface, character or wait is not the one meant.",
       "\\s10こんにちは\\w10", "\\s[10]こんにちは\\_w[500]"},
      {"fullwidth-character", Severity::kWarning,
       "a full-width digit, comma or percent sign typed where a tag or meta word needs the ASCII "
       "one (\\s[５], \\q[はい，OnYes], ％username)",
       "The baseware reads only ASCII digits, commas and percent signs there: the number is not "
       "read, the choice has no ID, and the meta word is shown as written.",
       "\\s[５]\\q[はい，OnYes]％usernameさん", "\\s[5]\\q[はい,OnYes]%usernameさん"},
      {"missing-bracket", Severity::kWarning,
       "a parameter that holds what looks like the start of a tag: a \"]\" is probably "
       "missing before it",
       "A \"]\" further on closes the parameter, so the tag takes everything up to it, and the "
       "text and tags in between are never shown.",
       "\\s[0こんにちは\\w9\\s[5]です", "\\s[0]こんにちは\\w9\\s[5]です"},
      {"fullwidth-backslash", Severity::kWarning,
       "a full-width backslash or yen sign typed for the backslash of a tag (\xef\xbc\xbcn, "
       "\xef\xbf\xa5w5)",
       "A full-width sign is text: the tag meant never happens, and its name is shown as "
       "letters.",
       "\\hこんにちは\xef\xbf\xa5w5です\\e", "\\hこんにちは\\w5です\\e"},
      {"unknown-meta", Severity::kWarning,
       "a \"%\" before a word that is no meta word (write \\% for a percent sign)",
       "No meta word begins there, so the host shows the percent sign and the word as they "
       "are: a misspelt meta word is never replaced.",
       "\\h%usernmeさん\\e",
       "\\h%usernameさん\\e, or \\h\\%usernmeさん\\e for the text as written (--fix "
       "writes \\%)"},
      {"verbatim-expression", Severity::kWarning,
       "%(...) in a script of a YAYA dictionary that YAYA passes on as written: it stands in a "
       "'...' literal or a <<'...'>> here-document, or is joined from pieces",
       "YAYA puts in the value of an embedded expression only inside a \"...\" literal; "
       "anywhere else the baseware gets the text \"%(...)\" and shows it.",
       "'\\h%(username)さん\\e'", "\"\\h%(username)さん\\e\""},
      {"choice-label", Severity::kError,
       "a \",\" or \"]\" in the label of a Satori choice line (＿label<TAB>ID)",
       "Satori makes the line \\q[label,ID]: a comma in the label ends the label there and makes "
       "the rest the choice's ID, and a \"]\" closes the tag early, so the choice shows and "
       "raises something else.",
       "＿はい、でも,たぶん\tOnYes", "＿はい、でも、たぶん\tOnYes   (or the label in quotes)"},
      {"unclosed-call", Severity::kError,
       "a Satori （ that no ） closes by the end of the dictionary",
       "Satori joins the lines after an open （ to it, so every talk after it becomes part of "
       "one call, and a （ still open at the end of the file stops the dictionary from loading.",
       "：（5）こんにちは（ユーザ名さん",
       "：（5）こんにちは（ユーザ名）さん, or φ（ for the "
       "character"},
      {"open-section", Severity::kWarning,
       "\\_!, \\_?, \\__q[...] or \\_a[...] not closed by the end of the script",
       "Everything after it up to the end of the script stays in the section (shown as it "
       "stands, or part of a choice or an anchor), which is rarely meant.",
       "\\h\\_?\\nのまま\\e", "\\h\\_?\\nのまま\\_?\\e"},
      {"pattern-syntax", Severity::kError,
       "a tag line that begins with neither a backslash nor \"!\"",
       "The plug-in refuses the whole tag list, so no script can be parsed with it.", " h", "\\h"},
      {"pattern-blank", Severity::kWarning, "a pattern line that begins or ends with a blank",
       "A pattern matches every byte as written, so the line matches only where the script has "
       "that blank too.",
       "\\h   (with a blank after it)", "\\h"},
      {"pattern-empty", Severity::kWarning,
       "a tag file without a line: every backslash sequence becomes an error",
       "With no tag line, no backslash sequence of any script is a tag: every one is reported "
       "as unknown.",
       "(an empty file given as --tags)", "the tag lines, or the built-in set (no --tags)"},
      {"pattern-code", Severity::kWarning, "\"%\" before a letter that is no code",
       "Only %d %D %m %M %. %b %c and %% are codes: after any other \"%\" the letter is matched "
       "as written, which is seldom meant.",
       "\\s%n", "\\s%d"},
      {"pattern-meta-percent", Severity::kWarning, "a meta line that begins with \"%\"",
       "Meta lines are matched after the script's percent sign, so this line matches only two "
       "percent signs in the script.",
       "%username", "username"},
      {"pattern-unreachable", Severity::kWarning,
       "a pattern line that an earlier line always wins against",
       "The first line that matches wins, and an earlier line without codes takes the first "
       "bytes of this one first, so this line never matches.",
       "\\n   (and after it)   \\n%b", "\\n%b   (and after it)   \\n"},
      {"surfaces-unclosed-block", Severity::kError,
       "a block of a shell's surfaces*.txt that no \"}\" alone on a line closes",
       "The baseware reads every line up to the next \"}\" as part of the block: the surfaces "
       "after it lose their settings or get those of the open block.",
       "surface0 / { / element0,base,body.png,0,0 / surface1 / { / }   (\" / \" between lines)",
       "surface0 / { / element0,base,body.png,0,0 / } / surface1 / { / }"},
      {"surfaces-brace-on-name-line", Severity::kError,
       "a block name with its \"{\" on the same line (surface1 {)",
       "A block opens only with \"{\" alone on a line: the settings that follow belong to no "
       "surface, and the baseware ignores them.",
       "surface1 { / element0,base,body.png,0,0 / }   (\" / \" between lines)",
       "surface1 / { / element0,base,body.png,0,0 / }"},
      {"surfaces-missing-picture", Severity::kError,
       "an element of a surface whose picture is not in the shell's folder (names are matched "
       "without case, as on Windows)",
       "The baseware draws the surface without the picture and says nothing, so a face or an "
       "arm is missing on the screen.",
       "element0,overlay,eyse.png,0,0", "element0,overlay,eyes.png,0,0"},
      {"surfaces-unknown-reference", Severity::kWarning,
       "an animation pattern that shows a surface the shell does not define, or a start, stop, "
       "alternativestart, parallelstart or insert naming an animation that the surface lacks",
       "The baseware shows nothing for a surface that is not there and starts nothing for an "
       "animation that is not there: the animation breaks without a message.",
       "animation0.pattern0,overlay,1005,50,0,0   (no surface 1005)",
       "animation0.pattern0,overlay,1050,50,0,0"},
      {"surfaces-mixed-animation-forms", Severity::kWarning,
       "old-form (0interval, 0pattern0) and new-form (animation0.interval) animations in one "
       "shell",
       "The two forms order the fields of a pattern differently and are read by different "
       "settings of the descript block; a shell that mixes them is a known source of broken "
       "animations.",
       "0pattern0,100,5,overlay,0,0   beside   animation1.pattern0,overlay,101,50,0,0",
       "animation0.pattern0,overlay,100,50,0,0   beside   animation1.pattern0,overlay,101,50,0,0"},
      {"surfaces-unknown-word", Severity::kWarning,
       "an animation interval that is no interval word, or an element or pattern method a typo "
       "away from a known one",
       "The baseware does not know the word, so the animation never runs or the picture is not "
       "drawn.",
       "animation0.interval,sometime", "animation0.interval,sometimes"},
      {"surfaces-duplicate-surface", Severity::kWarning,
       "a surface that a second block defines again (surface.appendN adds to one instead)",
       "Two definitions of one surface override each other, so the settings of one of them are "
       "lost; which one depends on the file order.",
       "surface0-9 / { / ... / } / surface5 / { / ... / }   (\" / \" between lines)",
       "surface0-9 / { / ... / } / surface.append5 / { / ... / }"},
      {"unknown-surface", Severity::kWarning,
       "\\s[N], \\sN or \\s[alias] that the ghost's shell does not define for the character "
       "speaking (with the shell named where only some shells lack it)",
       "The baseware shows the default surface instead and says nothing: the face that the "
       "script meant never appears.",
       "\\0\\s[25]こんにちは   (no surface25.png, no block)", "\\0\\s[5]こんにちは"},
      {"unknown-animation", Severity::kWarning,
       "\\i[N] or \\![anim,clear|pause|resume|offset|stop,N] where no surface of the shell has "
       "animation N",
       "The baseware plays nothing and says nothing.", "\\i[99]", "\\i[9]"},
      {"unknown-bind-part", Severity::kWarning,
       "\\![bind,category,part,...] that no bind group of the character names in the shell's "
       "descript.txt",
       "The baseware dresses nothing: the category or part name is matched as written.",
       "\\![bind,帽子,麦わら,1]   (the shell names 帽子,麦藁)", "\\![bind,帽子,麦藁,1]"},
      {"unknown-shell", Severity::kWarning,
       "\\![change,shell,NAME] where no shell of the ghost has that name in its descript.txt",
       "The baseware does not change the shell.", "\\![change,shell,夏服]",
       "\\![change,shell,夏服シェル]   (the shell's name line)"},
      {"unknown-event", Severity::kWarning,
       "\\![raise,E], \\![embed,E], \\![timerraise,ms,repeat,E], \\q[label,E] or \\__q[E] whose "
       "event no dictionary of the ghost defines (a choice ID without \"On\" only where the "
       "ghost answers choices with a function per ID), or a comma in a choice's label that moves "
       "the ID",
       "The baseware sends the event and the SHIORI answers nothing, so the click or the raise "
       "does nothing and nobody says why. Events that a SAORI or plug-in answers go in "
       "ssparse.toml's [events] handled.",
       "\\q[はい,OnYse]   (the dictionaries define OnYes)", "\\q[はい,OnYes]"},
  };
  return rules;
}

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

Finding MakeFinding(const SourceText& source, std::string_view rule, std::string message,
                    std::size_t offset, std::size_t length) {
  Finding f;
  f.rule = rule;
  f.severity = Severity::kWarning;
  for (const Rule& r : Rules())
    if (r.name == rule) f.severity = r.severity;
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

// Sorts findings into file order and gives each its line and column, in one pass over the file.
std::vector<Finding> Placed(const SourceText& source, std::vector<Finding> findings) {
  // Findings come mostly in order already (only open sections are found at the end).
  const auto before = [](const Finding& a, const Finding& b) { return a.offset < b.offset; };
  if (!std::is_sorted(findings.begin(), findings.end(), before))
    std::stable_sort(findings.begin(), findings.end(), before);
  LineCounter lines(source.file, source.FileCharacters(), source.text_begin);
  for (Finding& f : findings) f.at = lines.At(f.offset);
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

// " (did you mean %username?)" for a name a small edit away from one of the catalog, else "".
std::string DidYouMean(const std::string& written) {
  const std::optional<std::string_view> near = catalog::SuggestName(written);
  return near ? " (did you mean " + std::string(*near) + "?)" : std::string();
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
std::string_view RuleOf(catalog::ProblemKind kind) {
  switch (kind) {
    case catalog::ProblemKind::kUnknownName:
      return "unknown-tag";
    case catalog::ProblemKind::kNotClosed:
      return "unclosed-parameter";
    case catalog::ProblemKind::kShape:
      return "tag-shape";
    case catalog::ProblemKind::kEmptyChoice:
      return "empty-choice";
    case catalog::ProblemKind::kUnknownWord:
      return "unknown-command";
    case catalog::ProblemKind::kSlip:
      return "missing-bracket";
    case catalog::ProblemKind::kFullWidth:
      return "fullwidth-character";
  }
  return "tag-shape";
}

// Whether the tag list took the tag that the catalog is asked about.
enum class Listed : bool { kNo, kYes };

// The catalog's findings for the tag at [offset, offset + length) of the file, each under the
// rule of its kind. A tag that the tag list takes but the catalog does not know is the list's
// own, and fine. Returns whether one of them says what is wrong with the tag itself (a "]" that
// looks missing inside a parameter does not).
bool CatalogFindings(const SourceText& source, std::size_t offset, std::size_t length,
                     Listed listed, TagVerdicts& verdicts, std::vector<Finding>& findings) {
  const std::string_view text = std::string_view(source.file).substr(offset, length);
  bool wrong = false;
  for (const catalog::Problem& p : verdicts.Of(text)) {
    if (listed == Listed::kYes && p.unknown_name) continue;
    wrong = wrong || p.kind != catalog::ProblemKind::kSlip;
    const std::size_t at = std::min(p.offset, text.size());
    findings.push_back(MakeFinding(source, RuleOf(p.kind), CatalogMessage(source, p.message),
                                   offset + at, std::min(p.length, text.size() - at)));
    findings.back().edit = CatalogEdit(p, offset);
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
                            std::vector<Finding>& findings) {
  const std::string_view file = source.file;
  const std::size_t after = place.offset + place.length;
  if (after >= file.size() || !IsAsciiDigit(file[after])) return;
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
      MakeFinding(source, "one-digit",
                  std::string(form->tag) + number + " is " + std::string(tag) + " then the text " +
                      more + (end - after > quoted ? std::string() : WriteInstead(*form, number)),
                  place.offset, end - place.offset));
}

// The finding for an error tag that the catalog has nothing to say about.
Finding UnknownTag(const SourceText& source, std::string_view bytes, const ElementPlace& place,
                   bool unclosed_bracket) {
  const std::string text = source.Utf8At(place.offset, place.length);
  if (bytes.size() == 2 && static_cast<unsigned char>(bytes[1]) < 0x20) {
    Finding f = MakeFinding(source, "unknown-tag",
                            std::string("a backslash before ") +
                                (IsLineEnd(bytes[1]) ? "the line end" : "a control byte") +
                                " begins no tag; to show it as text, write \\\\",
                            place.offset, 1);
    f.edit = EscapeAt(place.offset);
    return f;
  }
  if (unclosed_bracket)
    return MakeFinding(source, "unclosed-parameter",
                       "the parameter of " + text + " is not closed: no \"]\" follows on its line",
                       place.offset, place.length);
  // A tag of the catalog that the tag list given leaves out.
  return MakeFinding(source, "unknown-tag",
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
// sign typed for the backslash of a tag.
void FindInText(const SourceText& source, const ElementPlace& place,
                std::vector<Finding>& findings) {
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
      const std::string text = source.Utf8At(i, word - i);
      findings.push_back(MakeFinding(source, "unknown-meta",
                                     text + " is not a known meta word" + DidYouMean(text) +
                                         "; to show the percent sign as text, write \\" + text,
                                     i, word - i));
      findings.back().edit = EscapeAt(i);
      i = word;
      continue;
    }
    if (const std::size_t sign = FullWidthPercentAt(source, i, end)) {
      const std::string word = source.Utf8At(i + sign, MetaWordLength(source, i + sign, end));
      findings.push_back(MakeFinding(
          source, "fullwidth-character",
          catalog::FullWidthName('%') + " before " + word + "; write %" + word, i, sign));
      // Offered, not applied: the meta word changes what the script shows.
      findings.back().edit = Edit{.offset = i, .length = sign, .replacement = "%"};
      i += sign;
      continue;
    }
    if (const std::size_t sign = FullWidthBackslashAt(source, i, end)) {
      findings.push_back(MakeFinding(source, "fullwidth-backslash",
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
  if (shown)
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&](const Finding& f) { return !shown(f.rule); }),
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
  const auto keep_shown = [&](std::size_t from) {
    const auto begin = findings.begin() + static_cast<std::ptrdiff_t>(from);
    if (limit.shown)
      findings.erase(std::remove_if(begin, findings.end(),
                                    [&](const Finding& f) { return !limit.shown(f.rule); }),
                     findings.end());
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
      if (!CatalogFindings(source, place.offset, length, Listed::kNo, verdicts, findings))
        findings.push_back(UnknownTag(source, bytes, place, unclosed_bracket));
    } else if (unclosed_bracket) {
      findings.push_back(MakeFinding(source, "unclosed-parameter",
                                     "\"[\" after " + source.Utf8At(place.offset, place.length) +
                                         " is not taken by it, and no \"]\" closes it on this "
                                         "line",
                                     after, 1));
    }
    if (kind == ElementKind::kTag) {
      CatalogFindings(source, place.offset, place.length, Listed::kYes, verdicts, findings);
      DigitsAfterOneDigitTag(source, place, findings);
    }
    if (kind == ElementKind::kString) FindInText(source, place, findings);
    keep_shown(from);
  }
  for (const std::optional<OpenSection>& section : open) {
    if (!section) continue;
    const std::string text = source.Utf8At(section->offset, section->length);
    findings.push_back(MakeFinding(source, "open-section",
                                   text + " opens a section that is not closed by the end of the "
                                          "script",
                                   section->offset, section->length));
  }
  return limit.Cut(Placed(source, std::move(findings)));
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

std::vector<Finding> CheckPatternFile(const SourceText& source, bool tags) {
  std::vector<Finding> findings;
  const std::vector<PatternLine> lines = LinesOf(source);
  if (tags && std::all_of(lines.begin(), lines.end(),
                          [](const PatternLine& line) { return line.bytes.empty(); }))
    findings.push_back(WholeFileFinding(source, "pattern-empty",
                                        "the tag file has no line, so every backslash sequence in "
                                        "a script will be an error; list the tags, one a line"));
  // Fully literal lines so far (a tag line's "!" written as a backslash): a later line that
  // begins with one of them can never match, as that earlier line takes its first bytes first.
  std::set<std::string, std::less<>> literal_lines;
  for (const PatternLine& line : lines) {
    if (line.bytes.empty()) continue;
    const bool faulty = tags && !ssp::language::IsTagLineStart(line.bytes[0]);
    const bool meta_percent = !tags && line.bytes[0] == '%';
    if (faulty)
      findings.push_back(MakeFinding(
          source, "pattern-syntax",
          Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(
              ssp::language::FaultyTagLineMessage(static_cast<long long>(line.number))) +
              ": " + std::string(ssp::language::kTagLineStartRule),
          line.offset, line.bytes.size()));
    if (meta_percent)
      findings.push_back(MakeFinding(
          source, "pattern-meta-percent",
          "a meta line is matched after the percent sign, so it never begins with one; write \"" +
              source.Utf8At(line.offset + 1, line.bytes.size() - 1) + "\"",
          line.offset, line.bytes.size()));
    if (IsBlank(line.bytes.front()) || IsBlank(line.bytes.back()))
      findings.push_back(MakeFinding(source, "pattern-blank",
                                     "the line begins or ends with a blank, which it must then "
                                     "match",
                                     line.offset, line.bytes.size()));
    for (std::size_t i = meta_percent ? 2 : 0; i < line.bytes.size();) {
      if (line.bytes[i] != ssp::language::kCodeSign) {
        i += CharacterLength(line.bytes, i, source.FileCharacters());
        continue;
      }
      if (i + 1 < line.bytes.size() && IsAsciiLetter(line.bytes[i + 1]) &&
          !ssp::language::IsCodeLetter(static_cast<unsigned char>(line.bytes[i + 1])))
        findings.push_back(MakeFinding(source, "pattern-code",
                                       UnknownCodeMessage(line.bytes[i + 1]), line.offset + i, 2));
      i += 2;
    }
    bool literal = false;
    std::string start(LiteralStart(line.bytes, literal));
    if (faulty) continue;
    if (tags) start[0] = '\\';  // "!" stands for the backslash too
    for (std::size_t n = 1; n <= start.size(); ++n) {
      if (!literal_lines.contains(std::string_view(start).substr(0, n))) continue;
      findings.push_back(MakeFinding(source, "pattern-unreachable",
                                     "this line can never match: an earlier line takes \"" +
                                         source.Utf8At(line.offset, n) + "\" first",
                                     line.offset, line.bytes.size()));
      break;
    }
    if (literal) literal_lines.insert(start);
  }
  return Placed(source, std::move(findings));
}

std::vector<Finding> EncodingFindings(const SourceText& source,
                                      const std::vector<EncodingProblem>& problems,
                                      bool meant_for_cp932) {
  std::vector<Finding> findings;
  for (const EncodingProblem& p : problems) {
    if (p.kind == EncodingProblem::Kind::kNoCp932Form && !meant_for_cp932) continue;
    findings.push_back(MakeFinding(source, "encoding", p.reason, p.offset, p.length));
  }
  return Placed(source, std::move(findings));
}

std::vector<Finding> ZeroByteFindings(const SourceText& source,
                                      const std::vector<std::size_t>& offsets) {
  std::vector<Finding> findings;
  for (const std::size_t offset : offsets)
    findings.push_back(MakeFinding(source, "zero-byte",
                                   "a zero byte in the script; the host's text ends there, so "
                                   "the plug-in would see nothing after it",
                                   offset, 1));
  return Placed(source, std::move(findings));
}

Finding WholeFileFinding(const SourceText& source, std::string_view rule, std::string message) {
  Finding f = MakeFinding(source, rule, std::move(message), 0, 0);
  f.text.clear();
  return f;
}

}  // namespace ssp
