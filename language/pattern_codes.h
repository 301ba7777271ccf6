// The pattern language: one pattern a line, every byte of it matching itself except "%" and the
// code letter after it. A tag line is matched at a backslash of the script and begins with one,
// or with "!", which stands for the backslash and makes the match an error tag; a meta line is
// matched after a percent sign, which it leaves out.
#pragma once

#include <string_view>

namespace ssp::language {

// The byte that begins a code.
inline constexpr char kCodeSign = '%';
// The code letters, each after kCodeSign.
inline constexpr char kCodePercent = '%';     // one percent sign
inline constexpr char kCodeDigit = 'd';       // one ASCII digit
inline constexpr char kCodeDigits = 'D';      // a run of ASCII digits
inline constexpr char kCodeSingleByte = 'm';  // one single-byte character
inline constexpr char kCodeDoubleByte = 'M';  // one double-byte character
inline constexpr char kCodeAnyChar = '.';     // any one character
inline constexpr char kCodeBracketed = 'b';   // a whole bracketed parameter
inline constexpr char kCodeContent = 'c';     // a parameter's content, up to its "]"

// Two codes as written, for the shapes of lines that the engine matches the fast way.
inline constexpr char kBracketedCode[] = {kCodeSign, kCodeBracketed, '\0'};
inline constexpr char kDigitCode[] = {kCodeSign, kCodeDigit, '\0'};

// Whether letter after kCodeSign makes a code; after any other byte the sign matches one percent
// sign and the byte is matched as written.
constexpr bool IsCodeLetter(unsigned char letter) {
  switch (letter) {
    case kCodePercent:
    case kCodeDigit:
    case kCodeDigits:
    case kCodeSingleByte:
    case kCodeDoubleByte:
    case kCodeAnyChar:
    case kCodeBracketed:
    case kCodeContent:
      return true;
    default:
      return false;
  }
}

// The first byte of a tag line that makes its match an error tag.
inline constexpr char kErrorTagStart = '!';

// Whether a tag line may begin with c: a backslash (a tag) or kErrorTagStart (an error tag).
constexpr bool IsTagLineStart(char c) { return c == '\\' || c == kErrorTagStart; }

// What a tag line that does not begin so breaks, in words for a person.
inline constexpr std::string_view kTagLineStartRule =
    "a tag line must begin with a backslash (a tag) or \"!\" (an error tag)";

}  // namespace ssp::language
