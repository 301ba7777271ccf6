#include <array>
#include <string>

#include "yaya_text.h"

namespace ssp::dialects::yaya {

namespace {

// The ASCII bytes that end a name: operators, brackets, quotes and separators.
constexpr std::array<bool, 256> kPunctuation = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("!\"#$%&'()*+,-/:;<=>?@[]`{|}~"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

constexpr std::string_view kTwoByteOperators[] = {
    "+=", "-=", "*=", "/=", "%=", ",=", "==", "!=", "<=", ">=", "&&", "||", "++", "--"};

class Lexer {
 public:
  Lexer(const MappedText& text, TextEncoding encoding)
      : s_(text.bytes), text_(text), encoding_(encoding) {}

  Lexed Run() {
    while (i_ < s_.size()) Step();
    return std::move(out_);
  }

 private:
  void Step() {
    const char c = s_[i_];
    if (const std::size_t blank = BlankLength(s_, i_, encoding_)) {
      i_ += blank;
    } else if (c == '\n' || c == ';') {
      Emit(TokenKind::kEnd, i_, i_ + 1);
      ++i_;
    } else if (c == '/' && At(i_ + 1) == '/') {
      while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    } else if (c == '/' && At(i_ + 1) == '*') {
      const std::size_t close = s_.find("*/", i_ + 2);
      i_ = close == std::string_view::npos ? s_.size() : close + 2;
    } else if (const std::size_t next = ContinuationAfter(i_)) {
      i_ = next;
    } else if (c == '"' || c == '\'') {
      QuotedLiteral(c);
    } else if (c == '<' && At(i_ + 1) == '<' && (At(i_ + 2) == '"' || At(i_ + 2) == '\'')) {
      HereDocument(At(i_ + 2));
    } else if (kPunctuation[static_cast<unsigned char>(c)]) {
      std::size_t length = 1;
      const char second = At(i_ + 1);
      if (second == '=' || second == '&' || second == '|' || second == '+' || second == '-')
        for (const std::string_view op : kTwoByteOperators)
          if (op[0] == c && op[1] == second) length = 2;
      Emit(TokenKind::kPunct, i_, i_ + length);
      i_ += length;
    } else {
      const std::size_t begin = i_;
      while (i_ < s_.size() && s_[i_] != '\n' &&
             !kPunctuation[static_cast<unsigned char>(s_[i_])] &&
             BlankLength(s_, i_, encoding_) == 0)
        i_ += CharLength(s_, i_, encoding_);
      Emit(TokenKind::kWord, begin, i_);
    }
  }

  char At(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  void Emit(TokenKind kind, std::size_t begin, std::size_t end) {
    out_.tokens.push_back(Token{kind, s_.substr(begin, end - begin), text_.origin[begin], 0});
  }

  std::size_t SkipBlanks(std::size_t j) const {
    while (j < s_.size()) {
      const std::size_t blank = BlankLength(s_, j, encoding_);
      if (blank == 0) break;
      j += blank;
    }
    return j;
  }

  // Where the text goes on when the "/" at i continues its line (nothing but blanks after it on
  // the line, and not the end of "//" or "*/"): after the line end and the blanks that indent the
  // next line. Blank lines in between are stepped over too: the line joined is the next one that
  // holds something, so that a blank line in a continued literal neither cuts it nor hands its
  // rest to the code (where a "//" in it would be taken for a comment). 0 when it does not.
  std::size_t ContinuationAfter(std::size_t i) const {
    if (s_[i] != '/' || (i > 0 && (s_[i - 1] == '/' || s_[i - 1] == '*'))) return 0;
    std::size_t j = i + 1;
    while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t')) ++j;
    if (j < s_.size() && s_[j] != '\n') return 0;
    while (j < s_.size() && s_[j] == '\n') j = SkipBlanks(j + 1);
    return j;
  }

  // After the name at j (a word, as the lexer reads one).
  std::size_t NameEnd(std::size_t j) const {
    while (j < s_.size() && s_[j] != '\n' && !kPunctuation[static_cast<unsigned char>(s_[j])] &&
           BlankLength(s_, j, encoding_) == 0)
      j += CharLength(s_, j, encoding_);
    return j;
  }

  bool AssignmentAt(std::size_t j) const {
    static constexpr std::string_view kOps[] = {"+=", "-=", "*=", "/=", "%=", ",=", ":="};
    if (At(j) == '=') return At(j + 1) != '=';
    for (const std::string_view op : kOps)
      if (s_.compare(j, op.size(), op) == 0) return true;
    return false;
  }

  // Whether the name that ends at j heads a function: modifiers after ":", then "{" on its line
  // or on the next line that is not blank.
  bool FunctionHeaderAfter(std::size_t j) const {
    j = SkipBlanks(j);
    while (At(j) == ':') j = SkipBlanks(NameEnd(SkipBlanks(j + 1)));
    while (At(j) == '\n') j = SkipBlanks(j + 1);
    return At(j) == '{';
  }

  // Whether a word ends before k: at the end, a line end or a blank.
  bool EndsWord(std::size_t k) const {
    return k >= s_.size() || s_[k] == '\n' || BlankLength(s_, k, encoding_) != 0;
  }

  // Whether the line that begins at line starts a statement that the reader can go on from
  // after a literal left open: a brace, a literal, a "/*" comment, a function's header, an
  // assignment, or a control word. The lines between are the rest of the broken literal and
  // are read as neither text nor code.
  bool StartsStatement(std::size_t line) const {
    static constexpr std::string_view kControlWords[] = {
        "if",   "elseif", "else",   "while", "for",   "foreach",  "switch",  "case",
        "when", "others", "return", "void",  "break", "continue", "parallel"};
    const std::size_t j = SkipBlanks(line);
    if (j == s_.size()) return true;
    const char c = s_[j];
    if (c == '{' || c == '}' || c == '"' || c == '\'') return true;
    if (c == '<') return At(j + 1) == '<' && (At(j + 2) == '"' || At(j + 2) == '\'');
    if (c == '/') return At(j + 1) == '*';
    if (c == '-') return At(j + 1) == '-' && EndsWord(j + 2);
    if (c == '\n' || kPunctuation[static_cast<unsigned char>(c)]) return false;
    const std::size_t end = NameEnd(j);
    const std::string_view name = s_.substr(j, end - j);
    for (const std::string_view word : kControlWords)
      if (name == word && EndsWord(end)) return true;
    return AssignmentAt(SkipBlanks(end)) || FunctionHeaderAfter(end);
  }

  // The start of the first line at or after line that starts a statement, or the end.
  std::size_t NextStatementLine(std::size_t line) const {
    while (line < s_.size() && !StartsStatement(line)) {
      const std::size_t end = s_.find('\n', line);
      line = end == std::string_view::npos ? s_.size() : end + 1;
    }
    return line;
  }

  // After a literal left open at the line end at j: the statement ends there, and the lexer
  // goes on at the next line that starts one rather than reading the literal's rest as code.
  void RecoverAfterOpenLiteral(std::size_t j) {
    if (j >= s_.size()) return;
    Emit(TokenKind::kEnd, j, j + 1);
    i_ = NextStatementLine(j + 1);
  }

  // The end of the embedded expression whose "(" is before j: after its matching ")", or at the
  // quote or line end that cuts it off. Quotes inside it hold '...' literals only.
  std::size_t EmbeddedEnd(std::size_t j) const {
    int depth = 1;
    while (j < s_.size()) {
      const char c = s_[j];
      if (c == '"' || c == '\n') return j;
      if (const std::size_t next = ContinuationAfter(j)) {
        j = next;
        continue;
      }
      if (c == '\'') {
        ++j;
        while (j < s_.size() && s_[j] != '\'' && s_[j] != '\n') j += CharLength(s_, j, encoding_);
        if (j < s_.size() && s_[j] == '\'') ++j;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return j + 1;
      j += CharLength(s_, j, encoding_);
    }
    return j;
  }

  // Appends the character at j to content, or a placeholder for the %(...) there; returns where
  // the next one begins.
  std::size_t AppendContent(std::size_t j, bool expands, MappedText& content) const {
    if (expands && s_[j] == '%' && At(j + 1) == '(') {
      content.Append(PlaceholderIn(encoding_), text_.origin[j]);
      return EmbeddedEnd(j + 2);
    }
    const std::size_t n = CharLength(s_, j, encoding_);
    content.AppendRange(text_, j, j + n);
    return j + n;
  }

  void PushLiteral(std::size_t begin, MappedText content, bool expands) {
    Emit(TokenKind::kLiteral, begin, i_);
    out_.tokens.back().literal = static_cast<std::uint32_t>(out_.literals.size());
    out_.literals.push_back(Literal{std::move(content), expands});
  }

  // "..." or '...': a doubled quote stands for one, "/" at a line end continues the literal, and
  // a line end without it ends the literal (which then has no closing quote).
  void QuotedLiteral(char quote) {
    const std::size_t begin = i_;
    const bool expands = quote == '"';
    MappedText content;
    std::size_t j = i_ + 1;
    bool closed = false;
    while (j < s_.size() && s_[j] != '\n') {
      if (s_[j] == quote) {
        if (At(j + 1) != quote) {
          ++j;
          closed = true;
          break;
        }
        content.Append(quote, text_.origin[j]);
        j += 2;
      } else if (const std::size_t next = ContinuationAfter(j)) {
        j = next;
      } else {
        j = AppendContent(j, expands, content);
      }
    }
    i_ = j;
    PushLiteral(begin, std::move(content), expands);
    if (!closed) RecoverAfterOpenLiteral(j);
  }

  // Where the closer of a here-document opened before from is, or npos. A search that finds
  // none is remembered, so that many openers without a closer read the rest of the text once.
  std::size_t CloserAfter(char quote, std::size_t from) {
    std::size_t& none_from = quote == '"' ? no_double_closer_from_ : no_single_closer_from_;
    if (from >= none_from) return std::string_view::npos;
    const std::size_t at = s_.find(quote == '"' ? "\">>" : "'>>", from);
    if (at == std::string_view::npos) none_from = from;
    return at;
  }

  // <<" ... ">> or <<' ... '>>, taken as written but for embedded expressions in the first: the
  // line end after an opener that ends its line and the line before a closer that stands alone
  // belong to neither. One that is never closed holds the lines up to the next one that starts
  // a statement.
  void HereDocument(char quote) {
    const std::size_t begin = i_;
    std::size_t first = i_ + 3;
    std::size_t last = CloserAfter(quote, first);
    std::size_t resume = std::string_view::npos;  // where an open one's statement ends
    if (last != std::string_view::npos) {
      i_ = last + 3;
    } else {
      const std::size_t opener_end = s_.find('\n', first);
      last = opener_end == std::string_view::npos ? s_.size() : NextStatementLine(opener_end + 1);
      if (last < s_.size()) resume = last - 1;
      i_ = last;
    }
    std::size_t k = first;
    while (k < last && (s_[k] == ' ' || s_[k] == '\t')) ++k;
    if (k < last && s_[k] == '\n') first = k + 1;
    k = last;
    while (k > first && (s_[k - 1] == ' ' || s_[k - 1] == '\t')) --k;
    if (k > first && s_[k - 1] == '\n') last = k - 1;
    MappedText content;
    for (std::size_t j = first; j < last;) j = AppendContent(j, quote == '"', content);
    PushLiteral(begin, std::move(content), quote == '"');
    if (resume != std::string_view::npos) Emit(TokenKind::kEnd, resume, resume + 1);
  }

  std::string_view s_;
  const MappedText& text_;
  TextEncoding encoding_;
  std::size_t i_ = 0;
  std::size_t no_double_closer_from_ = std::string_view::npos;
  std::size_t no_single_closer_from_ = std::string_view::npos;
  Lexed out_;
};

}  // namespace

Lexed Lex(const MappedText& text, TextEncoding encoding) { return Lexer(text, encoding).Run(); }

}  // namespace ssp::dialects::yaya
