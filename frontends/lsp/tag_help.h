// Hover text and completion items from the tag catalog, for the language server.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "tag_catalog.h"

namespace ssp::lsp {

// Markdown for the element text (UTF-8, as written in the document) of the kind the parser gave
// it, with the cursor at byte at of it: the catalog's line and the parameter shapes of the form
// that takes it, what it parsed as, and the parameter under the cursor ("surface 10"). Empty
// for text.
std::string HoverMarkdown(std::string_view text, ElementKind kind, std::size_t at);

enum class CompletionKind { kForm, kWord, kEvent };

// Markdown for a word of text that the checker finds is no meta word ("%usrname"): what it is,
// and the nearest meta words of the catalog with their lines.
std::string UnknownMetaMarkdown(std::string_view word);

struct CompletionCandidate {
  std::string label;    // the form as the catalog writes it, or the word
  std::string snippet;  // the form with a sample value in each placeholder, or the word
  std::string filter;   // what typing is matched against: the tag and its first word, or the word
  std::string detail;   // the catalog's line, or what the word is
  CompletionKind kind = CompletionKind::kForm;
};

// What to offer where line_before (the line up to the cursor) ends: catalog forms after a tag or
// meta word begun there (`\`, `\_`, `\!`, `\__`, `%` and the letters after) whose name begins
// with what is written; in a bracket left open, the words that the tag's forms take in the field
// being written (the commands of `\![`, the words of `\f[`, `\_b[`, `\n[`), and event names where
// a form takes an event or choice (`\![raise,`, `\q[title,`), those that begin with what is
// written of the field. replace_from gets the byte of line_before where the text that an item
// replaces begins.
std::vector<CompletionCandidate> CompletionsAt(std::string_view line_before,
                                               const std::vector<std::string>& events,
                                               std::size_t& replace_from);

// The tag of line (UTF-8, up to an editor's cursor) that leaves a bracket open at its end; none
// when no bracket is open there.
std::optional<catalog::OpenBracket> OpenBracketAt(std::string_view line);

// The character that speaks at the end of line: the last \0, \h, \1, \u or \p[N] among its
// tags as the catalog steps over them (0 when there is none).
std::size_t SpeakerAtEnd(std::string_view line);

// The event names that the tag (UTF-8, as written) names: the event of \![raise,…] and of
// \q[title,event,…], appended to events.
void EventsOfTag(std::string_view tag, std::vector<std::string>& events);

}  // namespace ssp::lsp
