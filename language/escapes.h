// The escapes of a script: a backslash before a backslash or a percent sign is an escape pair,
// which makes that byte plain text; and what the two switches of a parse do to the text runs.
#pragma once

#include <cstddef>
#include <string_view>

namespace ssp::language {

// Whether first and second are an escape pair: a backslash, then a backslash or a percent sign.
constexpr bool IsEscapePair(unsigned char first, unsigned char second) {
  return first == '\\' && (second == '\\' || second == '%');
}

// LeaveEscape (on by default) keeps an escape pair whole in its text run; off, the run keeps the
// escaped byte alone.
constexpr std::string_view EscapePairText(std::string_view pair, bool leave_escape) {
  return leave_escape ? pair : pair.substr(1);
}

// EscapeInvalidMeta (off by default) writes a percent sign that begins no meta word as this in
// its text run; off, the run keeps the percent sign.
inline constexpr std::string_view kEscapedPercent = "\\%";

// Where one step through the content of a bracketed parameter leads: the next character, or,
// when done, the end of the content (its "]" or the end of the text).
struct ContentStep {
  std::size_t at;
  bool done;
};

// The rule of parameter content, from q, a character start in text (a ZeroEndedText or a
// SizedText of code_pages.h) whose lead bytes is_lead tells: the first "]" that is one character
// of its own ends the content, and so does the end of the text; a backslash makes the character
// after it content ("\\]" is no end). A lead byte that the end cuts off ends it too.
template <typename Text, typename IsLead>
constexpr ContentStep StepContent(const Text& text, std::size_t q, IsLead is_lead) {
  if (text.EndsAt(q)) return {q, true};
  if (!is_lead(text[q])) {
    if (text[q] == ']') return {q, true};
    if (text[q] == '\\') {
      if (text.EndsAt(q + 1)) return {q + 1, true};
      ++q;
    }
  }
  if (!is_lead(text[q])) return {q + 1, false};
  return text.EndsAt(q + 1) ? ContentStep{q + 1, true} : ContentStep{q + 2, false};
}

}  // namespace ssp::language
