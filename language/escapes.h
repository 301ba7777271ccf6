// The escapes of a script: a backslash before a backslash or a percent sign is an escape pair,
// which makes that byte plain text; and what the two switches of a parse do to the text runs.
#pragma once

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

}  // namespace ssp::language
