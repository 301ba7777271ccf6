// The semantic tokens of a document: the legend, the tokens of an element and those of a script in
// a dictionary, kept where they are the dictionary's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check_dialect.h"
#include "checker.h"
#include "server.h"

namespace ssp::lsp {

// The semantic token types, in the order of the legend.
enum TokenType : std::uint32_t {
  kTokenTag,
  kTokenMetaWord,
  kTokenErrorTag,
  kTokenText,
  kTokenParameter,
  kTokenEscape,
};
const char* const kTokenTypes[] = {"keyword", "variable",  "errorTag",
                                   "string",  "parameter", "escapeSequence"};

// The tokens of one element: a tag's name, its bracketed parameters and the escapes in them; a
// text run with its \\ and \% pairs as escapes. Tokens has Add(begin, end, type), as TokenWriter.
template <class Tokens>
void AddElementTokens(Tokens& tokens, std::string_view text, const ElementSpan& span) {
  const std::size_t begin = span.offset, end = std::size_t{span.offset} + span.length;
  switch (span.kind) {
    case ElementKind::kMetaChar:
      tokens.Add(begin, end, kTokenMetaWord);
      return;
    case ElementKind::kError:
      tokens.Add(begin, end, kTokenErrorTag);
      return;
    case ElementKind::kString: {
      std::size_t run = begin;
      for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\\' || i + 1 >= end || (text[i + 1] != '\\' && text[i + 1] != '%'))
          continue;
        tokens.Add(run, i, kTokenText);
        tokens.Add(i, i + 2, kTokenEscape);
        run = ++i + 1;
      }
      tokens.Add(run, end, kTokenText);
      return;
    }
    case ElementKind::kTag:
      break;
  }
  // A tag: its name up to the first "[", then each parameter's content between its brackets.
  std::size_t i = begin + 1;
  while (i < end && text[i] != '[') ++i;
  tokens.Add(begin, i, kTokenTag);
  while (i < end) {
    if (text[i] != '[') {
      const std::size_t from = i;
      while (i < end && text[i] != '[') ++i;
      tokens.Add(from, i, kTokenTag);
      continue;
    }
    tokens.Add(i, i + 1, kTokenTag);
    std::size_t run = ++i;
    while (i < end && text[i] != ']') {
      if (text[i] == '\\' && i + 1 < end) {
        tokens.Add(run, i, kTokenParameter);
        tokens.Add(i, i + 2, kTokenEscape);
        i += 2;
        run = i;
        continue;
      }
      ++i;
    }
    tokens.Add(run, i, kTokenParameter);
    if (i < end) {
      tokens.Add(i, i + 1, kTokenTag);
      ++i;
    }
  }
}

// The tokens of an element of a script in a dictionary, kept where they are the dictionary's
// own bytes: what a placeholder or a macro's text stands for has none.
class ScriptTokenWriter {
 public:
  ScriptTokenWriter(const ScriptSpans& found, std::string_view dictionary,
                    std::vector<ScriptToken>& out)
      : found_(found), dictionary_(dictionary), out_(out) {}

  void Element(std::uint32_t element, std::size_t begin) {
    element_ = element;
    element_begin_ = begin;
  }

  void Add(std::size_t begin, std::size_t end, TokenType type) {
    for (std::size_t i = begin; i < end;) {
      const std::size_t run_end = DictionaryRunEnd(found_.script, dictionary_, i, end);
      if (run_end == i) {
        ++i;
        continue;
      }
      out_.push_back({found_.script.origin[i], static_cast<std::uint32_t>(run_end - i), element_,
                      static_cast<std::uint32_t>(i - element_begin_),
                      static_cast<std::uint8_t>(type)});
      i = run_end;
    }
  }

 private:
  const ScriptSpans& found_;
  std::string_view dictionary_;
  std::vector<ScriptToken>& out_;
  std::uint32_t element_ = kNoScriptElement;
  std::size_t element_begin_ = 0;
};

// The tokens in file order, each byte in one: a literal that two scripts share (a function's
// -- groups) is said once.
void SortScriptTokens(std::vector<ScriptToken>& tokens, std::vector<ScriptElement>& elements);

}  // namespace ssp::lsp
