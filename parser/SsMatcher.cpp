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
#include "LeadBytes.h"
#include "SsMatcherBlocks.h"
#include "SsParser.h"

namespace {

using Byte = unsigned char;
using ssparser_detail::CharBlocks;

bool IsDigit(Byte b) { return b >= '0' && b <= '9'; }

// Bytes of the character at s: 2 for a lead byte followed by a byte other than the NUL, else 1.
std::size_t CharLength(const Byte* s) { return codepage::IsLeadByte(s[0]) && s[1] != 0 ? 2 : 1; }

}  // namespace

// Inside a parameter the characters that matter are a backslash (the next character is plain
// content), "]" and the NUL; blocks moves over the others.
std::size_t ssparser_detail::MatchBracketed(const Byte* s, const CharBlocks& blocks) {
  if (*s != '[') return 0;
  const Byte* q = s + 1;
  while (true) {
    q = blocks.Skip(q);
    if (*q == 0) return 0;
    if (*q == ']') return static_cast<std::size_t>(q + 1 - s);
    if (*q == '\\' && *++q == 0) return 0;
    q += CharLength(q);
  }
}

namespace {

std::size_t MatchContent(const Byte* s, const CharBlocks& blocks) {
  if (*s == ']') return 0;
  const Byte* q = s;
  while (true) {
    q = blocks.Skip(q);
    if (*q == 0 || *q == ']') return static_cast<std::size_t>(q - s);
    if (*q == '\\' && *++q == 0) return static_cast<std::size_t>(q - s);
    q += CharLength(q);
  }
}

// Bytes that code consumes at s (which is not at the subject's end); 0 when it fails.
std::size_t MatchCode(Byte code, const Byte* s, const CharBlocks& blocks) {
  switch (code) {
    case 'd':
      return IsDigit(*s) ? 1 : 0;
    case 'D': {
      const Byte* q = s;
      while (IsDigit(*q)) ++q;
      return static_cast<std::size_t>(q - s);
    }
    case 'm':
      return codepage::IsLeadByte(*s) ? 0 : 1;
    case 'M':
      return codepage::IsLeadByte(s[0]) && s[1] != 0 ? 2 : 0;
    case '.':
      return CharLength(s);
    case 'b':
      return ssparser_detail::MatchBracketed(s, blocks);
    case 'c':
      return MatchContent(s, blocks);
    default:  // "%%", and "%" before any other byte or at the end of the pattern
      return *s == '%' ? 1 : 0;
  }
}

bool IsCodeLetter(Byte code) {
  switch (code) {
    case '%':
    case 'd':
    case 'D':
    case 'm':
    case 'M':
    case '.':
    case 'b':
    case 'c':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int32_t ssparser_detail::MatchPadded(const char* text, const char* pattern,
                                          const CharBlocks& brackets) {
  const Byte* s = reinterpret_cast<const Byte*>(text);
  const Byte* p = reinterpret_cast<const Byte*>(pattern);
  const Byte* const start = s;
  while (*p != 0) {
    if (*p != '%') {
      if (*s != *p) return 0;
      ++s;
      ++p;
      continue;
    }
    if (*s == 0) return 0;
    const std::size_t used = MatchCode(p[1], s, brackets);
    if (used == 0) return 0;
    s += used;
    p += IsCodeLetter(p[1]) ? 2 : 1;
  }
  return static_cast<std::int32_t>(s - start);
}

std::int32_t TSsParser::MatchAt(const char* text, const char* pattern) {
  static const CharBlocks kCharByChar;  // the text may end at its NUL: no block is read
  return ssparser_detail::MatchPadded(text, pattern, kCharByChar);
}

std::int32_t TSsParser::Match(const std::string& subject, const std::string& pattern) {
  if (subject.empty() || pattern.empty()) return 0;
  return MatchAt(subject.c_str(), pattern.c_str());
}
