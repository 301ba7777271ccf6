// The tables that gen_catalog.py writes from forms.txt; only the catalog's own sources read them.
#pragma once

#include <span>
#include <string_view>

#include "tag_catalog.h"

namespace ssp::catalog::detail {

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
