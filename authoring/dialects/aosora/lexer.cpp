#include "lexer.h"

#include <limits>

#include "yaya_text.h"

namespace ssp::dialects::aosora {

namespace {

constexpr std::size_t kOpen = std::numeric_limits<std::size_t>::max();

bool IsWordByte(unsigned char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the text is read: code, a talk's dialogue, or a string literal.
enum class Mode : std::uint8_t { kCode, kTalk, kString };

struct Frame {
  Mode mode;
  std::size_t opener = kOpen;  // the token that opened it; kOpen for the file itself and a talk
  std::size_t brackets = 0;    // the height of the bracket stack when it opened
  std::uint32_t ref = 0;       // the talk's or literal's index
  char quote = 0;              // the literal's closing quote
  bool line_start = true;      // in a talk: only blanks so far on this line
  bool after_blank = true;     // in a talk: the byte before is a blank, or the line's start
};

// What a declaration keyword is waiting for before its "{".
enum class Pending : std::uint8_t {
  kNone,
  kTalkName,    // after "talk": a name, "if" or "{"
  kTalkIf,      // after its name: "if" or "{"
  kTalkCond,    // after "if": "(" and its condition
  kTalkBrace,   // after the condition: "{"
  kFuncName,    // after "function": a name
  kFuncParams,  // after its name: "(" or "{"
  kFuncBrace,   // after the parameters: "{"
};

class Lexer {
 public:
  Lexer(std::string_view bytes, TextEncoding encoding) : s_(bytes), encoding_(encoding) {}

  Lexed Run() {
    std::size_t i = s_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    frames_.push_back({Mode::kCode});
    while (i < s_.size()) {
      switch (frames_.back().mode) {
        case Mode::kCode:
          i = CodeStep(i);
          break;
        case Mode::kTalk:
          i = TalkStep(i);
          break;
        case Mode::kString:
          i = StringStep(i);
          break;
      }
    }
    for (std::size_t& m : out_.match)
      if (m == kOpen) m = out_.tokens.size();
    return std::move(out_);
  }

 private:
  std::uint32_t At(std::size_t i) const { return static_cast<std::uint32_t>(i); }

  std::size_t Emit(TokenKind kind, std::size_t i, std::size_t length, std::uint32_t ref = 0) {
    out_.tokens.push_back({kind, false, s_.substr(i, length), At(i), ref});
    out_.match.push_back(kOpen);
    return out_.tokens.size() - 1;
  }

  // Closes the frame on top at token close: its open brackets and its opener.
  void CloseFrame(std::size_t close) {
    const Frame f = frames_.back();
    frames_.pop_back();
    while (brackets_.size() > f.brackets) {
      out_.match[brackets_.back()] = close;
      brackets_.pop_back();
    }
    if (f.opener != kOpen) out_.match[f.opener] = close;
  }

  void OpenCode(std::size_t opener) { frames_.push_back({Mode::kCode, opener, brackets_.size()}); }

  // A "{...}" value at i of the text of a talk or literal: a placeholder, then its code.
  void OpenValue(std::size_t i, std::size_t brace, MappedText& text, bool in_talk,
                 std::uint32_t ref) {
    text.Append(PlaceholderIn(encoding_), At(i));
    const std::size_t k = Emit(TokenKind::kValue, brace, 1, ref);
    out_.tokens[k].in_talk = in_talk;
    OpenCode(k);
  }

  std::size_t SkipComment(std::size_t i) const {
    if (s_[i + 1] == '/') {
      const std::size_t end = s_.find('\n', i);
      return end == std::string_view::npos ? s_.size() : end;
    }
    const std::size_t end = s_.find("*/", i + 2);
    return end == std::string_view::npos ? s_.size() : end + 2;
  }

  bool CommentAt(std::size_t i) const {
    return s_[i] == '/' && i + 1 < s_.size() && (s_[i + 1] == '/' || s_[i + 1] == '*');
  }

  std::size_t CodeStep(std::size_t i) {
    const char c = s_[i];
    if (IsBlank(c) || c == '\n' || c == '\r') return i + 1;
    if (CommentAt(i)) return SkipComment(i);
    const std::size_t depth = brackets_.size();
    if (c == '"' || c == '\'' || c == '`') {
      Declared(Pending::kNone, depth);
      const auto literal = static_cast<std::uint32_t>(out_.literals.size());
      out_.literals.emplace_back();
      Emit(TokenKind::kLiteral, i, 1, literal);
      frames_.push_back({Mode::kString, kOpen, brackets_.size(), literal, c});
      return i + 1;
    }
    if (IsWordByte(static_cast<unsigned char>(c))) {
      std::size_t end = i + 1;
      while (end < s_.size() && IsWordByte(static_cast<unsigned char>(s_[end]))) ++end;
      Word(i, end);
      return end;
    }
    if (c == '{') return OpenBrace(i);
    if (c == '}') {
      const std::size_t k = Emit(TokenKind::kPunct, i, 1);
      Declared(Pending::kNone, depth);
      if (frames_.size() > 1) CloseFrame(k);
      return i + 1;
    }
    if (c == '(' || c == '[') {
      Declared(pending_ == Pending::kTalkCond || pending_ == Pending::kFuncParams ? pending_
                                                                                  : Pending::kNone,
               depth);
      brackets_.push_back(Emit(TokenKind::kPunct, i, 1));
      return i + 1;
    }
    if (c == ')' || c == ']') {
      const std::size_t k = Emit(TokenKind::kPunct, i, 1);
      const char open = c == ')' ? '(' : '[';
      if (brackets_.size() > frames_.back().brackets &&
          out_.tokens[brackets_.back()].text[0] == open) {
        out_.match[brackets_.back()] = k;
        brackets_.pop_back();
        if (brackets_.size() == pending_depth_) {
          if (pending_ == Pending::kTalkCond) pending_ = Pending::kTalkBrace;
          if (pending_ == Pending::kFuncParams) pending_ = Pending::kFuncBrace;
        }
      }
      return i + 1;
    }
    static constexpr std::string_view kPairs[] = {"==", "!=", "<=", ">=", "&&", "||",
                                                  "+=", "-=", "++", "--", "=>"};
    std::size_t length = 1;
    for (const std::string_view pair : kPairs)
      if (s_.compare(i, 2, pair) == 0) length = 2;
    Declared(Pending::kNone, depth);
    Emit(TokenKind::kPunct, i, length);
    return i + length;
  }

  // Keeps a declaration's state where the token at bracket depth depth goes on with it, else
  // ends it; tokens inside its parentheses leave it as it is.
  void Declared(Pending next, std::size_t depth) {
    if (pending_ == Pending::kNone || depth > pending_depth_) return;
    pending_ = next;
  }

  void Word(std::size_t i, std::size_t end) {
    const std::string_view word = s_.substr(i, end - i);
    const std::size_t depth = brackets_.size();
    Emit(TokenKind::kWord, i, end - i);
    if (pending_ != Pending::kNone && depth == pending_depth_) {
      if ((pending_ == Pending::kTalkName || pending_ == Pending::kTalkIf) && word == "if") {
        pending_ = Pending::kTalkCond;
        return;
      }
      if (pending_ == Pending::kTalkName) {
        out_.definitions.push_back({true, word, At(i)});
        named_ = true;
        pending_ = Pending::kTalkIf;
        return;
      }
      if (pending_ == Pending::kFuncName) {
        out_.definitions.push_back({false, word, At(i)});
        function_name_ = word;
        pending_ = Pending::kFuncParams;
        return;
      }
    }
    if (depth > pending_depth_ && pending_ != Pending::kNone) return;
    pending_ = Pending::kNone;
    if (word == "talk" || word == "function") {
      pending_ = word == "talk" ? Pending::kTalkName : Pending::kFuncName;
      pending_depth_ = depth;
      keyword_ = i;
      named_ = false;
    }
  }

  std::size_t OpenBrace(std::size_t i) {
    const std::size_t depth = brackets_.size();
    const Pending pending = depth == pending_depth_ ? pending_ : Pending::kNone;
    pending_ = Pending::kNone;
    if (pending == Pending::kTalkName || pending == Pending::kTalkIf ||
        pending == Pending::kTalkBrace) {
      if (!named_) out_.definitions.push_back({true, {}, At(keyword_)});
      frames_.push_back(
          {Mode::kTalk, kOpen, brackets_.size(), static_cast<std::uint32_t>(out_.talks.size())});
      out_.talks.emplace_back();
      // The rest of the line of the "{" is no line of the talk where it is blank.
      std::size_t j = i + 1;
      while (j < s_.size() && (IsBlank(s_[j]) || s_[j] == '\r')) ++j;
      return j < s_.size() && s_[j] == '\n' ? j + 1 : i + 1;
    }
    if (pending == Pending::kFuncParams || pending == Pending::kFuncBrace) {
      const auto function = static_cast<std::uint32_t>(out_.functions.size());
      const std::size_t k = Emit(TokenKind::kBody, i, 1, function);
      out_.functions.push_back({function_name_, k});
      OpenCode(k);
      return i + 1;
    }
    OpenCode(Emit(TokenKind::kPunct, i, 1));
    return i + 1;
  }

  // One step of a talk's dialogue: indentation dropped, "N:" a speaker switch, ">..." a jump
  // (code, left out), comments left out, {expr} and \{expr} values, %{...} code, "}" its end.
  std::size_t TalkStep(std::size_t i) {
    Frame& f = frames_.back();
    MappedText& text = out_.talks[f.ref];
    const char c = s_[i];
    const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
    if (f.line_start) {
      if (IsBlank(c) || c == '\r') return i + 1;
      if (c >= '0' && c <= '9' && next == ':') {
        f.line_start = f.after_blank = false;
        if (c == '0' || c == '1') {
          text.Append('\\', At(i));
          text.Append(c, At(i));
        } else {
          text.Append("\\p[", At(i));
          text.Append(c, At(i));
          text.Append(']', At(i));
        }
        return i + 2;
      }
      if (c == '>') {
        const std::size_t end = s_.find('\n', i);
        return end == std::string_view::npos ? s_.size() : end;
      }
    }
    if (c == '\r' && next == '\n') return i + 1;
    if (c == '\n') {
      text.Append('\n', At(i));
      f.line_start = f.after_blank = true;
      return i + 1;
    }
    // "//" begins a comment at the line's start or after a blank only: inside a word it is
    // text, as in an address ("https://...") in a tag's parameter.
    if (c == '/' && (next == '*' || (next == '/' && f.after_blank))) return SkipComment(i);
    f.line_start = false;
    f.after_blank = IsBlank(c);
    if (c == '}') {
      frames_.pop_back();
      return i + 1;
    }
    if (c == '{' || (c == '\\' && next == '{')) {
      const std::size_t brace = c == '{' ? i : i + 1;
      OpenValue(i, brace, text, true, f.ref);
      return brace + 1;
    }
    if (c == '%' && next == '{') {
      OpenCode(Emit(TokenKind::kCode, i + 1, 1));
      return i + 2;
    }
    return AppendChar(i, text);
  }

  // One step of a string literal: its quote ends it ("..." and '...' also at their line's end),
  // {expr} and \{expr} are values; a backslash is a character like any other.
  std::size_t StringStep(std::size_t i) {
    Frame& f = frames_.back();
    MappedText& text = out_.literals[f.ref];
    const char c = s_[i];
    if (c == f.quote) {
      frames_.pop_back();
      return i + 1;
    }
    if (c == '\n' && f.quote != '`') {
      frames_.pop_back();
      return i;
    }
    const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
    if (c == '{' || (c == '\\' && next == '{')) {
      const std::size_t brace = c == '{' ? i : i + 1;
      OpenValue(i, brace, text, false, f.ref);
      return brace + 1;
    }
    return AppendChar(i, text);
  }

  std::size_t AppendChar(std::size_t i, MappedText& text) {
    const std::size_t n = yaya::CharLength(s_, i, encoding_);
    for (std::size_t k = 0; k < n; ++k) text.Append(s_[i + k], At(i + k));
    return i + n;
  }

  std::string_view s_;
  TextEncoding encoding_;
  Lexed out_;
  std::vector<Frame> frames_;
  std::vector<std::size_t> brackets_;  // open "(" and "[" tokens
  Pending pending_ = Pending::kNone;
  std::size_t pending_depth_ = 0, keyword_ = 0;
  bool named_ = false;
  std::string_view function_name_;
};

}  // namespace

Lexed Lex(std::string_view bytes, TextEncoding encoding) { return Lexer(bytes, encoding).Run(); }

}  // namespace ssp::dialects::aosora
