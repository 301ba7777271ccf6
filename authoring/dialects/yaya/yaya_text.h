// The pieces of a dictionary that the reader passes between its steps: the preprocessed text (a
// MappedText of dialect_text.h), the tokens of the lexer, and the character steps of each
// encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "dialect.h"
#include "dialect_text.h"

namespace ssp::dialects::yaya {

// Bytes of the character at i: a code page 932 lead byte takes the byte after it (which may be
// a backslash, a bracket or a brace); every other byte is stepped alone, as only ASCII bytes
// mean anything to YAYA's syntax and UTF-8 never uses them inside a character.
inline std::size_t CharLength(std::string_view text, std::size_t i, TextEncoding encoding) {
  const bool lead = ssp::language::IsCp932LeadByte(static_cast<unsigned char>(text[i]));
  return encoding == TextEncoding::kCp932 && lead && i + 1 < text.size() ? 2 : 1;
}

// Length of the blank at i (space, tab, or the ideographic space U+3000 in the text's
// encoding), else 0.
inline std::size_t BlankLength(std::string_view text, std::size_t i, TextEncoding encoding) {
  if (text[i] == ' ' || text[i] == '\t') return 1;
  const std::string_view wide = encoding == TextEncoding::kUtf8 ? "\xE3\x80\x80" : "\x81\x40";
  return text.compare(i, wide.size(), wide) == 0 ? wide.size() : 0;
}

// The dictionary's text with #define and #globaldefine applied, directive lines blanked, line
// ends as LF. globals carries #globaldefine from earlier dictionaries and gets this one's.
struct Macro {
  std::string name, value;
};
MappedText Preprocess(std::string_view file, std::string_view path, TextEncoding encoding,
                      std::vector<Macro>& globals);

enum class TokenKind : std::uint8_t {
  kWord,     // a name, keyword or number
  kLiteral,  // a string literal or here-document
  kPunct,    // an operator or bracket
  kEnd,      // the end of a statement: a line end or ";"
};

struct Token {
  TokenKind kind;
  std::string_view text;      // in the preprocessed text (for a literal, its delimiters included)
  std::uint32_t origin = 0;   // offset in the dictionary file of its first byte
  std::uint32_t literal = 0;  // for kLiteral, the index into Lexed::literals
};

// A literal's content as YAYA makes it: doubled delimiters single, continuations joined,
// %(...) already a placeholder; %name is resolved later, once every dictionary's names are
// known. expands is false for '...' and <<'...'>>, which are taken as written.
struct Literal {
  MappedText text;
  bool expands;
};

struct Lexed {
  std::vector<Token> tokens;
  std::vector<Literal> literals;
};

// The tokens of preprocessed text, comments left out, continued lines joined.
Lexed Lex(const MappedText& text, TextEncoding encoding);

}  // namespace ssp::dialects::yaya
