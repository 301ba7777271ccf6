// The tables that gen_catalog.py writes from forms.txt, and the ASCII case folding that lookups
// in them share; only the catalog's own sources read them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "tag_catalog.h"

namespace ssp::catalog::detail {

// The catalog's lookups that ignore case fold ASCII letters only.
inline unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A list of words at a place: the words that follow a tag and leading words, or (with a noun) what
// messages call the word after a path ("command" after "\\!").
struct WordList {
  std::string_view path;
  std::span<const std::string_view> words;
  std::string_view noun;
};

extern const std::span<const Shape> kShapes;
extern const std::span<const Form> kForms;              // sorted by tag, then by leading words
extern const std::span<const Form> kMistakes;           // wrong forms; each summary is the message
extern const std::span<const WordList> kWordLists;      // sorted by path
extern const std::span<const WordList> kKeywords;       // sorted by path
extern const std::span<const std::string_view> kNames;  // every name SuggestName offers, sorted
extern const std::span<const std::string_view> kTags;   // every tag and meta name, sorted

}  // namespace ssp::catalog::detail
