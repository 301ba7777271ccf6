// The tag catalog: every documented form of the Sakura Script tags and meta words, with the
// shape of each parameter and a line on what it does, generated from forms.txt. Lookups, "did
// you mean" suggestions and a check of a written tag against its forms. Nothing here allocates
// except the strings and vectors it returns; everything is safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"

namespace ssp::catalog {

// The families of forms, in the order the catalog lists them.
enum class Family : std::uint8_t {
  kScope,
  kSurface,
  kBalloon,
  kFont,
  kWait,
  kChoice,
  kMarker,
  kEvent,
  kSound,
  kOpen,
  kProperty,
  kSystem,
  kMeta,
};

// The family's title in English, such as "Wait and timing".
std::string_view FamilyTitle(Family family);

// What a parameter may hold.
enum class ShapeKind : std::uint8_t {
  kDigit,   // one ASCII digit
  kNumber,  // a number (digits, a sign, a decimal point); not empty
  kId,      // a name or ID; not empty
  kFile,    // a file or folder name, which may hold backslashes; not empty
  kText,    // anything, empty included
  kScript,  // "script:" and a script, tags included
  kWords,   // one of a list of words
};

// A parameter shape of the catalog, such as "ms" or "surface".
struct Shape {
  std::string_view name;                    // the catalog's name of the shape: "ms"
  ShapeKind kind;                           // what a value may hold
  std::string_view sample;                  // a value of the shape, for written-out forms
  std::string_view noun;                    // what messages call it: "wait in milliseconds"
  std::span<const std::string_view> words;  // for kWords the words it takes, else empty
};

// One field of a bracketed parameter, or the placeholder right after a tag name.
struct Field {
  std::string_view text;  // the literal word, or the placeholder's label ("ID", "ms")
  const Shape* shape;     // null for a literal word
  bool repeats;           // takes any number of further fields of its shape, none included
};

// The fields of one bracketed parameter, split at commas.
struct Bracket {
  std::span<const Field> fields;
};

// One documented form of a tag or meta word.
struct Form {
  std::string_view tag;      // the tag or meta name: "\\s", "\\!", "%username"
  std::string_view key;      // the tag and its first literal word, if any: "\\![raise"
  std::string_view syntax;   // as the catalog writes it: "\\![raise,<event>,<r:text>...]"
  std::string_view summary;  // what it does, one line in English
  Family family;
  const Field* attached;              // the placeholder right after the name (\s0), or null
  std::span<const Bracket> brackets;  // the bracketed parameters, in order
  std::size_t leading_words;          // how many fields of the first bracket are literal words
};

// Every form, sorted by tag name and then by leading words (for completion lists).
std::span<const Form> AllForms();

// The forms of a name: a tag ("\\s", "\\__q"), a tag and leading words ("\\![raise",
// "\\![set,scaling", "\\f[bold") or a meta word ("%username"); empty when there is none.
std::span<const Form> Lookup(std::string_view name);

// Every parameter shape of the catalog.
std::span<const Shape> AllShapes();

// The shape with this name, or null.
const Shape* FindShape(std::string_view name);

// The words that may follow a tag and leading words: "\\!" gives the commands of \![...],
// "\\![set" the settings of \![set,...], "\\f" the names of \f[...]; empty when there is no
// list there.
std::span<const std::string_view> WordsAfter(std::string_view path);

// The distance of Damerau-Levenshtein (optimal string alignment) between two byte strings.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The word of the list nearest to written: the same word but for ASCII case first, then one
// within an edit distance of 1 (words of up to 4 bytes) or 2; none for an exact match.
std::optional<std::string_view> SuggestWord(std::string_view written,
                                            std::span<const std::string_view> words);

// As SuggestWord, over every tag name, tag and first word ("\\![raise") and meta word.
std::optional<std::string_view> SuggestName(std::string_view written);

// How a script's bytes are encoded; only ASCII bytes matter to the catalog, but a code page 932
// character may have a backslash or bracket as its second byte.
using ssp::language::Encoding;

enum class Severity : std::uint8_t {
  kError,    // no documented form takes what is written
  kWarning,  // a form takes it, but it looks like a slip (a tag inside a parameter)
};

// What kind of thing is wrong: each kind is one rule of the checker, whatever the tag list says
// of the tag.
enum class ProblemKind : std::uint8_t {
  kUnknownName,  // no tag or meta word has this name
  kNotClosed,    // a parameter that no "]" closes
  kShape,        // no form takes the parameters as written
  kEmptyChoice,  // a choice ID left empty: a choice that does nothing when picked
  kUnknownWord,  // a command or setting word that no form has and none is near
  kSlip,         // a form takes it, but a "]" looks missing
  kFullWidth,    // a full-width digit, comma or percent sign where the ASCII one is meant
};

// A full-width form of an ASCII digit, "%" or "," (U+FF10 to U+FF19, U+FF05, U+FF0C) typed where
// the ASCII one is meant.
struct FullWidthAscii {
  char ascii;          // the ASCII character it stands for
  std::size_t length;  // its bytes in the text
};

// The full-width digit, percent sign or comma at i of text, if one starts there.
std::optional<FullWidthAscii> FullWidthAsciiAt(std::string_view text, std::size_t i,
                                               Encoding encoding);

// "full-width digit ５ (U+FF15)": what messages call the full-width form of ascii.
std::string FullWidthName(char ascii);

// One thing wrong with a written tag.
struct Problem {
  std::size_t offset;  // bytes from the start of the tag
  std::size_t length;  // bytes it covers (0 where something is missing)
  Severity severity;
  ProblemKind kind;
  std::string message;  // English, saying what to change; the tag's own bytes as written
  // The name is none of the catalog's: a backslash before it shows it as the text it is.
  bool unknown_name = false;
  // Where a "]" certainly belongs, in bytes from the start of the tag: after a number that a
  // bracket of numbers only never closes.
  std::optional<std::size_t> close_at;
  // The word that the problem's bytes were most likely meant to be (the "did you mean" of its
  // message), as written in their place; empty when there is none.
  std::string_view suggestion;
};

// The bytes of text, which starts with a backslash or percent sign, that the catalog reads as
// one tag or meta word: the longest catalog name, its digits, and as many brackets as its forms
// take. A bracket not closed before a line end reaches to that line end. Reads no further.
std::size_t TagLength(std::string_view text, Encoding encoding);

// The problems of the tag or meta word at the start of text, read as TagLength reads it: an
// unknown name with a near one, a parameter that is missing, empty, not closed or not of its
// shape, a word a typo away from one the form takes, or a parameter that holds what looks like
// the start of a tag. Empty when a form takes it; linear in the bytes read.
std::vector<Problem> CheckTag(std::string_view text, Encoding encoding);

// The first form that takes the tag or meta word at the start of text, read as TagLength reads
// it; null when none does.
const Form* FormOf(std::string_view text, Encoding encoding);

// A tag whose bracket text leaves open at its end, as TagLength reads it: its name, which of its
// brackets is open and that bracket's fields so far, the last being the one written at the end.
struct OpenBracket {
  std::string_view name;
  std::size_t bracket = 0;
  std::vector<std::string_view> fields;
};

// The tag at the start of text when it is a known name whose last bracket reaches the end of
// text unclosed (text being a line up to an editor's cursor); none otherwise.
std::optional<OpenBracket> OpenBracketAtEnd(std::string_view text, Encoding encoding);

// The form written out with each placeholder's sample: "\\![raise,OnTest]".
std::string WriteSample(const Form& form);

}  // namespace ssp::catalog
