// The tokens of an Aosora source file, read in one forward pass: code as words, literals and
// punctuation, and the text of talk blocks and string literals with every {expr} as a
// placeholder whose code follows as tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dialect.h"
#include "dialect_text.h"

namespace ssp::dialects::aosora {

enum class TokenKind : std::uint8_t {
  kWord,     // a name, keyword or number
  kLiteral,  // a string literal; ref is its index among the literals
  kPunct,    // an operator or a bracket
  kValue,    // the "{" of an embedded {expr}; ref is the literal or talk it stands in
  kCode,     // the "{" of a %{...} block in a talk
  kBody,     // the "{" of a function's body; ref is the function's index
};

struct Token {
  TokenKind kind;
  bool in_talk = false;      // a kValue of a talk's text (else of a literal's)
  std::string_view text;     // in the file (for a literal, its opening quote)
  std::uint32_t origin = 0;  // offset in the file of its first byte
  std::uint32_t ref = 0;
};

struct Function {
  std::string_view name;
  std::size_t body = 0;  // the index of its kBody token
};

// What one file holds. match[k] is, for an opening token ("(", "[", "{", kValue, kCode,
// kBody), the index of the token that closes it, or tokens.size() where none does.
struct Lexed {
  std::vector<Token> tokens;
  std::vector<std::size_t> match;
  std::vector<MappedText> literals;  // their text, values as placeholders
  std::vector<MappedText> talks;     // each talk block's dialogue
  std::vector<Function> functions;
  struct Name {
    bool talk;
    std::string_view name;
    std::uint32_t offset;
  };
  std::vector<Name> definitions;  // talks and functions, in file order
};

// The tokens of bytes (a UTF-8 file, its byte order mark skipped), as described above.
Lexed Lex(std::string_view bytes, TextEncoding encoding);

}  // namespace ssp::dialects::aosora
