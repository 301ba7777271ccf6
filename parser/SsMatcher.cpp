// The pattern matcher: an anchored, single forward pass of a pattern over the start of a text,
// without backtracking. Every byte of a pattern is a literal except "%", which with the byte
// after it forms a code:
//   %%  one "%"                     %d  one ASCII digit          %D  a run of digits (>= 1)
//   %m  one single-byte character   %M  one double-byte character
//   %.  any one character           %b  a whole bracketed parameter "[...]"
//   %c  the content of a parameter up to, not including, the first unescaped "]"
//   %x  for any other x: "%" matches one "%", then x is an ordinary literal
// Inside %b and %c a backslash makes the next character plain content. A lead byte directly
// before the subject's NUL counts as a character of one byte, except that %M fails on it.
#include "SsChars.h"
#include "SsMatcherScan.h"
#include "SsParser.h"
#include "pattern_codes.h"

namespace {

using Byte = unsigned char;
using ssp::engine_detail::CharTable;
using ssp::engine_detail::ParamScan;

// Bytes that code consumes at s (which is not at the subject's end); 0 when it fails.
std::size_t MatchCode(Byte code, const Byte* s, ParamScan& scan) {
  const CharTable& chars = scan.Chars();
  switch (code) {
    case ssp::language::kCodeDigit:
      return chars.IsDigit(*s) ? 1 : 0;
    case ssp::language::kCodeDigits:
      return scan.Digits(s);
    case ssp::language::kCodeSingleByte:
      return chars.IsLead(*s) ? 0 : 1;
    case ssp::language::kCodeDoubleByte:
      return chars.CharLength(s) == 2 ? 2 : 0;
    case ssp::language::kCodeAnyChar:
      return chars.CharLength(s);
    case ssp::language::kCodeBracketed:
      return scan.Bracketed(s);
    case ssp::language::kCodeContent:
      return scan.Content(s);
    default:  // "%%", and "%" before any other byte or at the end of the pattern
      return *s == '%' ? 1 : 0;
  }
}

}  // namespace

std::int32_t ssp::engine_detail::MatchWith(const char* text, const char* pattern, ParamScan& scan) {
  const Byte* s = reinterpret_cast<const Byte*>(text);
  const Byte* p = reinterpret_cast<const Byte*>(pattern);
  const Byte* const start = s;
  while (*p != 0) {
    if (*p != ssp::language::kCodeSign) {
      if (*s != *p) return 0;
      ++s;
      ++p;
      continue;
    }
    if (*s == 0) return 0;
    const std::size_t used = MatchCode(p[1], s, scan);
    if (used == 0) return 0;
    s += used;
    p += ssp::language::IsCodeLetter(p[1]) ? 2 : 1;
  }
  return static_cast<std::int32_t>(s - start);
}

std::int32_t TSsParser::MatchAt(const char* text, const char* pattern) {
  ParamScan scan(reinterpret_cast<const unsigned char*>(text));
  return ssp::engine_detail::MatchWith(text, pattern, scan);
}

std::int32_t TSsParser::Match(const std::string& subject, const std::string& pattern) {
  if (subject.empty() || pattern.empty()) return 0;
  return MatchAt(subject.c_str(), pattern.c_str());
}
