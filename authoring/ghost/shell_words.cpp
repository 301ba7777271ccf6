/*
 * Holds the vocabulary of surface definition lines, two tables of drawing methods and animation
 * intervals with a short description of each word, and finds where such a word stands in a line. A
 * lookup by word scans the table of the given kind, ignoring ASCII case. A lookup by position
 * splits the line at its commas, lets the key before the first comma decide which field may hold a
 * word, and returns that word's bounds. The tables are constants, so the spans and pointers handed
 * out stay valid for the whole run.
 */
#include "shell_words.h"

#include <array>

namespace ssp::ghost {

namespace {

// The size must follow the list: a smaller number does not compile, while a larger one leaves
// value-initialised entries at the end.
constexpr std::array<ShellWord, 18> kMethods = {{
    {"base", "draws the picture as the surface's base, in place of what was drawn before"},
    {"overlay",
     "draws the picture over the surface at x,y; its transparent pixels let the "
     "surface show through"},
    {"overlayfast",
     "draws the picture over the surface only where the surface is not "
     "transparent"},
    {"overlaymultiply",
     "draws the picture over the surface, its colours multiplied with the "
     "surface's"},
    {"replace",
     "puts the picture's pixels in place of the surface's at x,y, transparent ones "
     "too"},
    {"interpolate", "draws the picture only where the surface is transparent, as if behind it"},
    {"reduce", "makes the surface transparent where the picture is transparent"},
    {"add", "draws the picture over the surface as part of its base, which later patterns keep"},
    {"bind", "draws the picture as add does, for a dress-up part"},
    {"move", "moves the animation's layer to x,y without drawing a picture"},
    {"asis", "draws the picture as it is, its transparency ignored"},
    {"start", "starts the animation that it names"},
    {"stop", "stops the animation that it names"},
    {"alternativestart", "starts one of the animations that it lists, picked at random"},
    {"alternativestop", "stops the animations that it lists"},
    {"parallelstart", "starts every animation that it lists at once"},
    {"parallelstop", "stops every animation that it lists"},
    {"insert", "plays the patterns of the animation that it names here, then goes on"},
}};

// The word is the bare name; an argument such as the N of "random,N" appears only in the
// description, because it stands in a later field of the line. "bind" is also in kMethods with
// another meaning, so a lookup needs the kind.
constexpr std::array<ShellWord, 10> kIntervals = {{
    {"sometimes", "plays at random, about once in a few seconds"},
    {"rarely", "plays at random, more seldom than sometimes"},
    {"random", "random,N: plays at random, on average once in N seconds"},
    {"periodic", "periodic,N: plays every N seconds"},
    {"always", "plays over and over without a pause"},
    {"runonce", "plays once, when the surface is shown"},
    {"never", "never plays by itself: a script (\\i[N]) or another animation starts it"},
    {"yen-e", "plays when a script ends (\\e)"},
    {"talk", "talk,N: plays while the character talks, once every N characters"},
    {"bind", "a dress-up part: shown while its bind group is on (\\![bind,...])"},
}};

// Copies out the words alone at compile time, in table order, so that index i means the same entry
// in both arrays.
template <std::size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<ShellWord, N>& words) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = words[i].word;
  return names;
}
constexpr std::array<std::string_view, kMethods.size()> kMethodNames = NamesOf(kMethods);
constexpr std::array<std::string_view, kIntervals.size()> kIntervalNames = NamesOf(kIntervals);

// Folds ASCII letters only, whatever the locale; other bytes pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The carriage return counts as blank, so a line cut from a CRLF file does not keep it at the end
// of its last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes word (without case) at the start of text.
bool Take(std::string_view& text, std::string_view word) {
  // On a mismatch text stays untouched, which lets a caller try one prefix after another on the
  // same view.
  if (text.size() < word.size() || !SameIgnoringCase(text.substr(0, word.size()), word))
    return false;
  text.remove_prefix(word.size());
  return true;
}

// Consumes the digits at the start of text; false when there are none.
bool TakeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  text.remove_prefix(n);
  return n != 0;
}

// Which field of a line whose first field is key holds a word of which kind; kNone: no field.
struct WordField {
  ShellWordKind kind = ShellWordKind::kNone;
  std::size_t field = 0;
};

// Eats the key from the left, and the whole key must be used up: "element0" gives field 1, but
// "element" and "element0x" give none. Fields count from 0, the key itself.
WordField WordFieldOf(std::string_view key) {
  std::string_view k = key;
  if (Take(k, "element")) {
    if (TakeDigits(k) && k.empty()) return {ShellWordKind::kMethod, 1};
    return {};
  }
  if (Take(k, "animation")) {
    if (!TakeDigits(k) || !Take(k, ".")) return {};
    if (SameIgnoringCase(k, "interval")) return {ShellWordKind::kInterval, 1};
    if (Take(k, "pattern") && TakeDigits(k) && k.empty()) return {ShellWordKind::kMethod, 1};
    return {};
  }
  // The old form: Ninterval,... and NpatternM,surface,wait,method,...
  if (!TakeDigits(k)) return {};
  if (SameIgnoringCase(k, "interval")) return {ShellWordKind::kInterval, 1};
  // Here the surface and the wait come before the method, hence field 3 and not 1 as in
  // "animation0.pattern0".
  if (Take(k, "pattern") && TakeDigits(k) && k.empty()) return {ShellWordKind::kMethod, 3};
  return {};
}

// [begin, end) without the blanks at either end.
void TrimBlanks(std::string_view line, std::size_t& begin, std::size_t& end) {
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
}

}  // namespace

std::span<const ShellWord> MethodWords() { return kMethods; }
std::span<const ShellWord> IntervalWords() { return kIntervals; }
std::span<const std::string_view> MethodNames() { return kMethodNames; }
std::span<const std::string_view> IntervalNames() { return kIntervalNames; }

// Returns a pointer into the table, or null for an unknown word or for kNone, whose list is empty.
const ShellWord* FindShellWord(ShellWordKind kind, std::string_view word) {
  const std::span<const ShellWord> words = kind == ShellWordKind::kMethod ? MethodWords()
                                           : kind == ShellWordKind::kInterval
                                               ? IntervalWords()
                                               : std::span<const ShellWord>();
  for (const ShellWord& w : words)
    if (SameIgnoringCase(w.word, word)) return &w;
  return nullptr;
}

// In "0pattern1,10,5,overlay" with at 16, three commas are passed, so the field is 3 and begins at
// 15; the key "0pattern1" wants a method there, and the slot is 15 to 22.
ShellWordSlot ShellWordSlotAt(std::string_view line, std::size_t at) {
  // A position equal to the size is accepted: it is the end of the line, just after the last
  // character.
  if (at > line.size()) return {};
  // The field that at stands in, and where it begins and ends.
  std::size_t field = 0, field_begin = 0, key_end = line.size();
  std::size_t field_end = line.size();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ',') continue;
    if (field == 0 && key_end == line.size()) key_end = i;
    // A position on a comma belongs to the field which that comma ends, so a word still counts
    // when at is right behind it.
    if (i >= at) {
      field_end = i;
      break;
    }
    ++field;
    field_begin = i + 1;
  }
  if (field == 0) return {};
  std::size_t key_begin = 0;
  TrimBlanks(line, key_begin, key_end);
  const WordField wanted = WordFieldOf(line.substr(key_begin, key_end - key_begin));
  // Other fields hold no word: in "0interval,random,4" the 4 is in field 2, and the result is the
  // empty default.
  if (wanted.kind == ShellWordKind::kNone || wanted.field != field) return {};
  std::size_t begin = field_begin, end = field_end;
  if (wanted.kind == ShellWordKind::kInterval) {
    // Intervals joined with "+": the one that at stands in.
    for (std::size_t i = field_begin; i < field_end; ++i) {
      if (line[i] != '+') continue;
      // As with commas, a "+" at the position ends the word before it. In
      // "0interval,sometimes+bind", at 19 gives 10 to 19, and at 20 gives 20 to 24.
      if (i >= at) {
        end = i;
        break;
      }
      begin = i + 1;
    }
  }
  TrimBlanks(line, begin, end);
  // For "element0, overlay" with at 9 the word begins at 10, so the slot is empty at 9 and leaves
  // "overlay" out.
  if (at < begin) begin = end = at;  // in the blanks before the word
  return {wanted.kind, begin, end};
}

}  // namespace ssp::ghost
