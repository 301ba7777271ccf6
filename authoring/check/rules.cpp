/*
 * Holds the table of check rules, answers lookups in it by id and by name, and words the error for
 * a name that no row has. A lookup by id is a plain array index, which works because a
 * compile-time check ties each row's place to the value of its id; a lookup by name walks the
 * rows. For an unknown name, every row's name is measured against it by edit distance, and the
 * closest one within a small limit becomes the suggestion. The table is constant and no other
 * state is kept between calls, so the functions can be called in any order.
 */
#include "rules.h"

#include <algorithm>
#include <vector>

namespace ssp {

namespace {

// clang-format off
constexpr std::array<Rule, kRuleCount> kRules = {{

      {RuleId::kUnknownTag, "unknown-tag", Severity::kError,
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
      {RuleId::kZeroByte, "zero-byte", Severity::kError, "a zero byte: the host's text ends there",
       "The host hands texts over up to their first zero byte, so the plug-in never sees the "
       "rest of the script.",
       "\\h\\s[0]<00>こんにちは\\e",
       "\\h\\s[0]こんにちは\\e   (a file of zero bytes at every other place is UTF-16: save "
       "it as code page 932 or UTF-8)"},
      {RuleId::kEncoding, "encoding", Severity::kError,
       "bytes that are no character of the file's encoding, or a character that the script's "
       "code page cannot hold",
       "The plug-in reads code page 932: a character without a form there cannot reach it, "
       "and U+00A5 ¥ or U+203E ‾ would become a backslash or a tilde and change the script.",
       "\\h価格は¥100です\\e   (in a UTF-8 file)", "\\h価格は￥100です\\e   (U+FFE5)"},
      {RuleId::kUnclosedParameter, "unclosed-parameter", Severity::kError,
       "a tag's parameter that no \"]\" closes: a \"[\" after a tag with no \"]\" later on "
       "its line",
       "A tag whose parameter is not closed does not take it: the tag stands alone or is an "
       "error, and the \"[\" and what follows are shown as text.",
       "\\x[noclear\\e   \\_w[500です",
       "\\x[noclear]\\e   \\_w[500]です   (--fix writes "
       "the \"]\" after a number)"},
      {RuleId::kTagShape, "tag-shape", Severity::kError,
       "a known tag whose parameters no form of it takes: a word a typo away from a known one, a "
       "parameter missing, empty or not of its shape",
       "The tag list takes the tag, so nothing shows it as an error, but the baseware reads its "
       "parameters by their documented form: a misspelt command or value, or a parameter of "
       "the wrong kind, is ignored or does something else.",
       "\\![quicksession,true]", "\\![quicksection,true]"},
      {RuleId::kEmptyChoice, "empty-choice", Severity::kWarning,
       "a choice whose ID is empty (\\q[label,], \\q0[][label])",
       "Picking the choice does nothing: no event is raised and no script runs. Ghosts do this "
       "on purpose for a choice that only closes the balloon; elsewhere the ID was forgotten.",
       "\\q[はい,]", "\\q[はい,OnYes]"},
      {RuleId::kUnknownCommand, "unknown-command", Severity::kWarning,
       "a command word of \\![...], \\f[...] or \\![set,...] that no form has and no known "
       "word is near",
       "The baseware ignores a command it does not know, so the tag does nothing. A word newer "
       "than the tag catalog is reported too: turn the rule off if the baseware knows it.",
       "\\![Abrir,calendar]", "\\![open,calendar]"},
      {RuleId::kOneDigit, "one-digit", Severity::kWarning,
       "a tag that takes one digit right before more digits (\\s10, \\w10)",
       "\\s, \\p, \\b and \\w read one digit only: the digits after it are shown as "
       "text, and the surface, character or wait is not the one meant.",
       "\\s10こんにちは\\w10", "\\s[10]こんにちは\\_w[500]"},
      {RuleId::kFullwidthCharacter, "fullwidth-character", Severity::kWarning,
       "a full-width digit, comma or percent sign typed where a tag or meta word needs the ASCII "
       "one (\\s[５], \\q[はい，OnYes], ％username)",
       "The baseware reads only ASCII digits, commas and percent signs there: the number is not "
       "read, the choice has no ID, and the meta word is shown as written.",
       "\\s[５]\\q[はい，OnYes]％usernameさん", "\\s[5]\\q[はい,OnYes]%usernameさん"},
      {RuleId::kMissingBracket, "missing-bracket", Severity::kWarning,
       "a parameter that holds what looks like the start of a tag: a \"]\" is probably "
       "missing before it",
       "A \"]\" further on closes the parameter, so the tag takes everything up to it, and the "
       "text and tags in between are never shown.",
       "\\s[0こんにちは\\w9\\s[5]です", "\\s[0]こんにちは\\w9\\s[5]です"},
      {RuleId::kFullwidthBackslash, "fullwidth-backslash", Severity::kWarning,
       "a full-width backslash or yen sign typed for the backslash of a tag (\xef\xbc\xbcn, "
       "\xef\xbf\xa5w5)",
       "A full-width sign is text: the tag meant never happens, and its name is shown as "
       "letters.",
       "\\hこんにちは\xef\xbf\xa5w5です\\e", "\\hこんにちは\\w5です\\e"},
      {RuleId::kUnknownMeta, "unknown-meta", Severity::kWarning,
       "a \"%\" before a word that is no meta word (write \\% for a percent sign)",
       "No meta word begins there, so the host shows the percent sign and the word as they "
       "are: a misspelt meta word is never replaced.",
       "\\h%usernmeさん\\e",
       "\\h%usernameさん\\e, or \\h\\%usernmeさん\\e for the text as written (--fix "
       "writes \\%)"},
      {RuleId::kVerbatimExpression, "verbatim-expression", Severity::kWarning,
       "%(...) in a script of a YAYA dictionary that YAYA passes on as written: it stands in a "
       "'...' literal or a <<'...'>> here-document, or is joined from pieces",
       "YAYA puts in the value of an embedded expression only inside a \"...\" literal; "
       "anywhere else the baseware gets the text \"%(...)\" and shows it.",
       "'\\h%(username)さん\\e'", "\"\\h%(username)さん\\e\""},
      {RuleId::kChoiceLabel, "choice-label", Severity::kError,
       "a \",\" or \"]\" in the label of a Satori choice line (＿label<TAB>ID)",
       "Satori makes the line \\q[label,ID]: a comma in the label ends the label there and makes "
       "the rest the choice's ID, and a \"]\" closes the tag early, so the choice shows and "
       "raises something else.",
       "＿はい、でも,たぶん\tOnYes", "＿はい、でも、たぶん\tOnYes   (or the label in quotes)"},
      {RuleId::kUnclosedCall, "unclosed-call", Severity::kError,
       "a Satori （ that no ） closes by the end of the dictionary",
       "Satori joins the lines after an open （ to it, so every talk after it becomes part of "
       "one call, and a （ still open at the end of the file stops the dictionary from loading.",
       "：（5）こんにちは（ユーザ名さん",
       "：（5）こんにちは（ユーザ名）さん, or φ（ for the "
       "character"},
      {RuleId::kOpenSection, "open-section", Severity::kWarning,
       "\\_!, \\_?, \\__q[...] or \\_a[...] not closed by the end of the script",
       "Everything after it up to the end of the script stays in the section (shown as it "
       "stands, or part of a choice or an anchor), which is rarely meant.",
       "\\h\\_?\\nのまま\\e", "\\h\\_?\\nのまま\\_?\\e"},
      {RuleId::kPatternSyntax, "pattern-syntax", Severity::kError,
       "a tag line that begins with neither a backslash nor \"!\"",
       "The plug-in refuses the whole tag list, so no script can be parsed with it.", " h", "\\h"},
      {RuleId::kPatternBlank, "pattern-blank", Severity::kWarning, "a pattern line that begins or ends with a blank",
       "A pattern matches every byte as written, so the line matches only where the script has "
       "that blank too.",
       "\\h   (with a blank after it)", "\\h"},
      {RuleId::kPatternEmpty, "pattern-empty", Severity::kWarning,
       "a tag file without a line: every backslash sequence becomes an error",
       "With no tag line, no backslash sequence of any script is a tag: every one is reported "
       "as unknown.",
       "(an empty file given as --tags)", "the tag lines, or the built-in set (no --tags)"},
      {RuleId::kPatternCode, "pattern-code", Severity::kWarning, "\"%\" before a letter that is no code",
       "Only %d %D %m %M %. %b %c and %% are codes: after any other \"%\" the letter is matched "
       "as written, which is seldom meant.",
       "\\s%n", "\\s%d"},
      {RuleId::kPatternMetaPercent, "pattern-meta-percent", Severity::kWarning, "a meta line that begins with \"%\"",
       "Meta lines are matched after the script's percent sign, so this line matches only two "
       "percent signs in the script.",
       "%username", "username"},
      {RuleId::kPatternUnreachable, "pattern-unreachable", Severity::kWarning,
       "a pattern line that an earlier line always wins against",
       "The first line that matches wins, and an earlier line without codes takes the first "
       "bytes of this one first, so this line never matches.",
       "\\n   (and after it)   \\n%b", "\\n%b   (and after it)   \\n"},
      {RuleId::kSurfacesUnclosedBlock, "surfaces-unclosed-block", Severity::kError,
       "a block of a shell's surfaces*.txt that no \"}\" alone on a line closes",
       "The baseware reads every line up to the next \"}\" as part of the block: the surfaces "
       "after it lose their settings or get those of the open block.",
       "surface0 / { / element0,base,body.png,0,0 / surface1 / { / }   (\" / \" between lines)",
       "surface0 / { / element0,base,body.png,0,0 / } / surface1 / { / }"},
      {RuleId::kSurfacesBraceOnNameLine, "surfaces-brace-on-name-line", Severity::kError,
       "a block name with its \"{\" on the same line (surface1 {)",
       "A block opens only with \"{\" alone on a line: the settings that follow belong to no "
       "surface, and the baseware ignores them.",
       "surface1 { / element0,base,body.png,0,0 / }   (\" / \" between lines)",
       "surface1 / { / element0,base,body.png,0,0 / }"},
      {RuleId::kSurfacesMissingPicture, "surfaces-missing-picture", Severity::kError,
       "an element of a surface whose picture is not in the shell's folder (names are matched "
       "without case, as on Windows)",
       "The baseware draws the surface without the picture and says nothing, so a face or an "
       "arm is missing on the screen.",
       "element0,overlay,eyse.png,0,0", "element0,overlay,eyes.png,0,0"},
      {RuleId::kSurfacesUnknownReference, "surfaces-unknown-reference", Severity::kWarning,
       "an animation pattern that shows a surface the shell does not define, or a start, stop, "
       "alternativestart, parallelstart or insert naming an animation that the surface lacks",
       "The baseware shows nothing for a surface that is not there and starts nothing for an "
       "animation that is not there: the animation breaks without a message.",
       "animation0.pattern0,overlay,1005,50,0,0   (no surface 1005)",
       "animation0.pattern0,overlay,1050,50,0,0"},
      {RuleId::kSurfacesMixedAnimationForms, "surfaces-mixed-animation-forms", Severity::kWarning,
       "old-form (0interval, 0pattern0) and new-form (animation0.interval) animations in one "
       "shell",
       "The two forms order the fields of a pattern differently and are read by different "
       "settings of the descript block; a shell that mixes them is a known source of broken "
       "animations.",
       "0pattern0,100,5,overlay,0,0   beside   animation1.pattern0,overlay,101,50,0,0",
       "animation0.pattern0,overlay,100,50,0,0   beside   animation1.pattern0,overlay,101,50,0,0"},
      {RuleId::kSurfacesUnknownWord, "surfaces-unknown-word", Severity::kWarning,
       "an animation interval that is no interval word, or an element or pattern method a typo "
       "away from a known one",
       "The baseware does not know the word, so the animation never runs or the picture is not "
       "drawn.",
       "animation0.interval,sometime", "animation0.interval,sometimes"},
      {RuleId::kSurfacesDuplicateSurface, "surfaces-duplicate-surface", Severity::kWarning,
       "a surface that a second block defines again (surface.appendN adds to one instead)",
       "Two definitions of one surface override each other, so the settings of one of them are "
       "lost; which one depends on the file order.",
       "surface0-9 / { / ... / } / surface5 / { / ... / }   (\" / \" between lines)",
       "surface0-9 / { / ... / } / surface.append5 / { / ... / }"},
      {RuleId::kUnknownSurface, "unknown-surface", Severity::kWarning,
       "\\s[N], \\sN or \\s[alias] that the ghost's shell does not define for the character "
       "speaking (with the shell named where only some shells lack it)",
       "The baseware shows the default surface instead and says nothing: the face that the "
       "script meant never appears.",
       "\\0\\s[25]こんにちは   (no surface25.png, no block)", "\\0\\s[5]こんにちは"},
      {RuleId::kUnknownAnimation, "unknown-animation", Severity::kWarning,
       "\\i[N] or \\![anim,clear|pause|resume|offset|stop,N] where no surface of the shell has "
       "animation N",
       "The baseware plays nothing and says nothing.", "\\i[99]", "\\i[9]"},
      {RuleId::kUnknownBindPart, "unknown-bind-part", Severity::kWarning,
       "\\![bind,category,part,...] that no bind group of the character names in the shell's "
       "descript.txt",
       "The baseware dresses nothing: the category or part name is matched as written.",
       "\\![bind,帽子,麦わら,1]   (the shell names 帽子,麦藁)", "\\![bind,帽子,麦藁,1]"},
      {RuleId::kUnknownShell, "unknown-shell", Severity::kWarning,
       "\\![change,shell,NAME] where no shell of the ghost has that name in its descript.txt",
       "The baseware does not change the shell.", "\\![change,shell,夏服]",
       "\\![change,shell,夏服シェル]   (the shell's name line)"},
      {RuleId::kUnknownEvent, "unknown-event", Severity::kWarning,
       "\\![raise,E], \\![embed,E], \\![timerraise,ms,repeat,E], \\q[label,E] or \\__q[E] whose "
       "event no dictionary of the ghost defines (a choice ID without \"On\" only where the "
       "ghost answers choices with a function per ID), or a comma in a choice's label that moves "
       "the ID",
       "The baseware sends the event and the SHIORI answers nothing, so the click or the raise "
       "does nothing and nobody says why. Events that a SAORI or plug-in answers go in "
       "ssparse.toml's [events] handled.",
       "\\q[はい,OnYse]   (the dictionaries define OnYes)", "\\q[はい,OnYes]"},
}};
// clang-format on

constexpr bool InIdOrder() {
  // The array has kRuleCount places whatever the number of rows written. A row left out at the end
  // is filled with zeros, so its id is 0 at a place above 0, and the comparison fails there just
  // as it does for two swapped rows.
  for (std::size_t i = 0; i < kRules.size(); ++i)
    if (static_cast<std::size_t>(kRules[i].id) != i) return false;
  // Reached only when every place matched, so each id occurs exactly once: a duplicate would have
  // to stand at two places with one value.
  return true;
}
// RuleOf indexes the table by id and relies on this. With the first two rows swapped, place 0
// would hold kZeroByte, whose value is 1, and the build would stop here instead of RuleOf
// returning the wrong rule. A new rule's row therefore goes at the place its enumerator's value
// gives, not simply at the end.
static_assert(InIdOrder(), "the table lists each rule at the place of its id");

// The edits (a byte inserted, removed or changed) that turn a into b, when at most limit;
// limit + 1 otherwise. Two rows of b's length: names are short, and a is cut to bound the work.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  // One edit changes the length by at most one byte, so a length difference above limit already
  // settles the answer. It also bounds the work: a 1000-byte name against "encoding" (8 bytes)
  // with limit 3 returns 4 without building a table. The limit is added to the shorter side, not
  // subtracted from the longer, because the sizes are unsigned and a subtraction could wrap
  // around.
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  // row[j] is the distance from the bytes of a handled so far to the first j bytes of b; next is
  // the same for one more byte of a. The extra element is for the empty prefix, j = 0.
  std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
  // Nothing of a is handled yet, so reaching j bytes of b takes j insertions. If a is empty the
  // main loop does not run, and this row gives the result: the length of b.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  // Each pass takes in one more byte of a. It reads only the row before it, which is why two rows
  // are enough.
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Turning i bytes of a into nothing takes i removals. This must be set before the inner loop,
    // which reads next[j - 1] at j = 1.
    next[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The diagonal step pairs the two last bytes: free when they are equal, one edit when not.
      // Bytes are compared as they are, so a capital letter costs an edit: "Encoding" is 1 away
      // from "encoding".
      const std::size_t change = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // row[j] + 1 removes the current byte of a, next[j - 1] + 1 inserts the current byte of b.
      // For "unknwn-tag" and "unknown-tag" every byte pairs up free but for one inserted "o", so
      // the distance is 1.
      next[j] = std::min({change, row[j] + 1, next[j - 1] + 1});
    }
    // The finished row becomes the one to read, without copying. What is left in next is stale,
    // but the next pass writes each of its elements before reading it.
    row.swap(next);
  }
  // Every distance above limit comes back as limit + 1, the same value as the early return gives.
  // With limit 1, a real distance of 5 is returned as 2, so a caller can tell only that the name
  // is too far, not how far.
  return std::min(row[b.size()], limit + 1);
}

}  // namespace

// The span views the table itself, which lives as long as the program, so the span and references
// to its rules may be kept.
std::span<const Rule> Rules() { return kRules; }

// A direct index, with no search and no range check: id must be one of the table's rules, with a
// value below kRuleCount.
const Rule& RuleOf(RuleId id) { return kRules[static_cast<std::size_t>(id)]; }

// The view points at a string literal of the table, so it stays valid after the call and can be
// stored, for instance as the key of a map.
std::string_view RuleName(RuleId id) { return RuleOf(id).name; }

// The match is exact and by bytes: a different case, a blank around the name or "_" for "-" gives
// none.
std::optional<RuleId> RuleNamed(std::string_view name) {
  for (const Rule& r : kRules)
    if (name == r.name) return r.id;
  // "all" ends here too, since it has no row. A caller that accepts it has to test for it besides
  // this lookup.
  return std::nullopt;
}

// The limit grows with the name: 2 bytes give 2 / 3 = 0, raised to 1; 10 bytes give 3; 12 bytes
// give 4, cut to 3. The shortest rule name has 8 bytes, so a name of up to 5 bytes, the empty one
// too, is near no rule and gets the list.
std::string UnknownRuleMessage(std::string_view name) {
  // A third of the name, at least one and at most three edits: "unknwn-tag", "pattern_code".
  const std::size_t limit = std::clamp<std::size_t>(name.size() / 3, 1, 3);
  // Stays null when no rule is within the limit, which later selects the list instead of a
  // suggestion.
  const Rule* nearest = nullptr;
  // One above the limit is what EditDistance returns for a name that is too far, so such a rule is
  // never less than best and cannot become the suggestion.
  std::size_t best = limit + 1;
  for (const Rule& r : kRules) {
    // The full limit is passed even after a nearer rule was found; the comparison with best sorts
    // out the rest.
    const std::size_t d = EditDistance(name, r.name, limit);
    // Strictly less, so at equal distances the rule that stands first in the table is kept and the
    // suggestion does not vary between runs.
    if (d < best) {
      best = d;
      // The loop variable is a reference into the table, so the pointer stays valid after the
      // loop; with a copy in its place it would dangle.
      nearest = &r;
    }
  }
  std::string message = "unknown rule \"";
  // Appended because a std::string and a std::string_view have no common "+" here. The name goes
  // in as the user wrote it, without escaping.
  message.append(name);
  // For "pattern_code" the limit is 3 and "pattern-code" is one change away, which gives: unknown
  // rule "pattern_code"; did you mean "pattern-code"?
  if (nearest != nullptr) return message + "\"; did you mean \"" + nearest->name + "\"?";
  // "all" is written out because it is a word for users and not a row of the table, so the loop
  // below would not list it.
  message += "\"; the rules are all";
  // The separator goes before each name since "all" already stands there: the list reads "all,
  // unknown-tag, zero-byte, encoding" and so on in id order. It is made a std::string because two
  // C strings cannot be added.
  for (const Rule& r : kRules) message += std::string(", ") + r.name;
  return message;
}

}  // namespace ssp
