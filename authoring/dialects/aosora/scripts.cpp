#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "aosora.h"
#include "data_shape.h"
#include "lexer.h"

namespace ssp::dialects::aosora {

namespace {

// Brackets nested deeper than this are skipped whole: a bound on the reader's stack.
constexpr int kMaxDepth = 200;

constexpr std::string_view kFunctionValue =
    "it is the value of a function that no talk or event is seen to use";
constexpr std::string_view kVariable =
    "it is assigned to a variable whose use the code does not show";
constexpr std::string_view kGhostArgument =
    "it is an argument of one of the ghost's functions, which may use it as data";
constexpr std::string_view kUndefinedFunction =
    "it is an argument of a function that no dictionary defines";
constexpr std::string_view kUseNotShown = "the code does not show where its value goes";

// The words of the language that begin no value.
bool IsKeyword(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "talk",     "function", "word",  "for",   "while", "if",    "else",    "break",
      "continue", "return",   "local", "const", "try",   "catch", "finally", "throw",
      "class",    "member",   "init",  "new",   "print", "in",    "var",     "let"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

// Methods and functions that search, cut or rewrite text, or look up a name: what they take is
// data (a pattern, a separator, a name), also where it holds tags.
bool IsTextFunction(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "Replace", "Contains", "IndexOf", "LastIndexOf", "StartsWith", "EndsWith",
      "Split",   "Find",     "Search",  "Match",       "Substring",  "Remove",
      "Trim",    "Join",     "Get",     "Exists",      "Has",        "Call",
      "Log",     "Trace",    "ToUpper", "ToLower",     "Reflection"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Functions whose value is one of their arguments: what they take goes where their value goes.
bool PassesArguments(std::string_view name) { return name == "Select" || name == "Concat"; }

// The words of text methods that search or rewrite a script (the ghost's own markers are the
// command words such a text holds).
bool IsSearch(std::string_view name) {
  return name == "Replace" || name == "Contains" || name == "IndexOf" || name == "LastIndexOf" ||
         name == "StartsWith" || name == "EndsWith" || name == "Split" || name == "Find" ||
         name == "Search" || name == "Match" || name == "Remove";
}

bool IsComparison(const Token* t) {
  if (t == nullptr || t->kind != TokenKind::kPunct) return false;
  static constexpr std::string_view kOps[] = {"==", "!=", "<", ">", "<=", ">=", "&&", "||", "!"};
  return std::find(std::begin(kOps), std::end(kOps), t->text) != std::end(kOps);
}

bool IsPunct(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunct && t.text == text;
}

bool IsOpener(const Token& t) {
  return t.kind == TokenKind::kValue || t.kind == TokenKind::kCode || t.kind == TokenKind::kBody ||
         IsPunct(t, "(") || IsPunct(t, "[") || IsPunct(t, "{");
}

// Where a value goes, as far as the code shows it.
enum class Use : std::uint8_t { kScript, kData, kUnknown };

struct Judged {
  Use use = Use::kUnknown;
  std::string_view doubt = kUseNotShown;
  bool searched = false;  // data handed to a text search or replace
};

// The names whose value reaches a talk's output: events, what a talk embeds or the talk timer
// is given, and what such a function returns a call of.
class Outputs {
 public:
  void Read(const Lexed& l) {
    const std::vector<Token>& t = l.tokens;
    std::size_t looked_to = 0;  // values nest; each token is looked at once
    for (std::size_t k = 0; k < t.size(); ++k) {
      const Token& tok = t[k];
      if (tok.kind == TokenKind::kValue && tok.in_talk) {
        const std::size_t end = std::min(l.match[k], t.size());
        for (std::size_t j = std::max(k + 1, looked_to); j < end; ++j)
          if (t[j].kind == TokenKind::kWord && (j + 1 == end || IsPunct(t[j + 1], "(")))
            seeds_.push_back(t[j].text);
        looked_to = std::max(looked_to, end);
      }
      // TalkTimer.RandomTalk = Name
      if (IsPunct(tok, "=") && k >= 1 && k + 1 < t.size() && t[k + 1].kind == TokenKind::kWord) {
        for (std::size_t j = k; j-- > 0 && (t[j].kind == TokenKind::kWord || IsPunct(t[j], "."));)
          if (t[j].text == "TalkTimer") {
            seeds_.push_back(t[k + 1].text);
            break;
          }
      }
    }
    for (const Function& f : l.functions) {
      if (f.name.starts_with("On")) seeds_.push_back(f.name);
      Returns(l, f);
    }
  }

  // The names reached from the seeds through the calls in returns.
  void Resolve() {
    std::vector<std::string_view> work = seeds_;
    while (!work.empty()) {
      const std::string_view name = work.back();
      work.pop_back();
      if (!output_.insert(name).second) continue;
      const auto it = calls_.find(name);
      if (it != calls_.end()) work.insert(work.end(), it->second.begin(), it->second.end());
    }
  }

  bool Reaches(std::string_view name) const { return output_.contains(name); }

 private:
  // The functions that the return statements of f call, up to each one's ";" or the end of the
  // block it stands in. A return inside what an earlier one looked at is not looked at again.
  void Returns(const Lexed& l, const Function& f) {
    const std::vector<Token>& t = l.tokens;
    const std::size_t end = std::min(l.match[f.body], t.size());
    std::size_t looked_to = f.body + 1;
    std::vector<std::string_view>& calls = calls_[f.name];
    for (std::size_t k = f.body + 1; k < end; ++k) {
      if (t[k].kind != TokenKind::kWord || t[k].text != "return") continue;
      std::size_t j = std::max(k + 1, looked_to);
      for (int depth = 0; j < end; ++j) {
        if (IsOpener(t[j])) ++depth;
        if (IsPunct(t[j], ")") || IsPunct(t[j], "]") || IsPunct(t[j], "}")) {
          if (depth == 0) break;
          --depth;
        }
        if (depth == 0 && IsPunct(t[j], ";")) break;
        if (t[j].kind == TokenKind::kWord && j + 1 < end && IsPunct(t[j + 1], "("))
          calls.push_back(t[j].text);
      }
      looked_to = std::max(looked_to, j);
    }
  }

  std::vector<std::string_view> seeds_;
  std::unordered_map<std::string_view, std::vector<std::string_view>> calls_;
  std::unordered_set<std::string_view> output_;
};

// Text being put together from literals and placeholders.
struct Build {
  MappedText text;
  bool has_text = false;  // holds a byte of a literal
};

// The scripts of one file's code: each run of operands joined by "+" is one text, judged by
// where its value goes.
class Walker {
 public:
  Walker(const Lexed& lexed, std::size_t dictionary, TextEncoding encoding, const Outputs& outputs,
         const std::unordered_set<std::string_view>& functions, std::vector<Script>& out,
         std::set<std::string>& own_words)
      : t_(lexed.tokens),
        match_(lexed.match),
        lexed_(lexed),
        dictionary_(dictionary),
        encoding_(encoding),
        outputs_(outputs),
        functions_(functions),
        out_(out),
        own_words_(own_words) {}

  void Run() { Level(0, t_.size(), {}, {}, 0); }

 private:
  std::size_t Close(std::size_t open, std::size_t end) const { return std::min(match_[open], end); }

  bool IsOperandStart(std::size_t i) const {
    const Token& t = t_[i];
    if (t.kind == TokenKind::kLiteral) return true;
    if (t.kind == TokenKind::kWord) return !IsKeyword(t.text);
    if (!IsPunct(t, "(") && !IsPunct(t, "[")) return false;
    // After a keyword such as "if" the parentheses are a condition; after a name or a closing
    // bracket a call's or an index's, which OperandEnd takes with the operand before them.
    if (i == 0) return true;
    const Token& prev = t_[i - 1];
    if (prev.kind == TokenKind::kWord)
      return prev.text == "return" || prev.text == "print" || prev.text == "throw";
    return !IsPunct(prev, ")") && !IsPunct(prev, "]");
  }

  // The end of the literal at i with its embedded values.
  std::size_t LiteralEnd(std::size_t i, std::size_t end) const {
    std::size_t j = i + 1;
    while (j < end && t_[j].kind == TokenKind::kValue && !t_[j].in_talk && t_[j].ref == t_[i].ref)
      j = Close(j, end) + 1;
    return std::min(j, end);
  }

  // The end of the operand at i: a literal, a name or a bracket, and its postfixes (.name,
  // calls, indexes).
  std::size_t OperandEnd(std::size_t i, std::size_t end) const {
    std::size_t j = t_[i].kind == TokenKind::kLiteral ? LiteralEnd(i, end)
                    : t_[i].kind == TokenKind::kWord  ? i + 1
                                                      : Close(i, end) + 1;
    while (j < end) {
      if (IsPunct(t_[j], ".") && j + 1 < end && t_[j + 1].kind == TokenKind::kWord) {
        j += 2;
      } else if (IsPunct(t_[j], "(") || IsPunct(t_[j], "[")) {
        j = Close(j, end) + 1;
      } else {
        break;
      }
    }
    return std::min(j, end);
  }

  void Level(std::size_t begin, std::size_t end, const Judged& items,
             std::optional<std::size_t> function, int depth) {
    for (std::size_t i = begin; i < end;) {
      if (IsOperandStart(i)) {
        i = Run(i, end, items, function, depth);
        continue;
      }
      const Token& t = t_[i];
      if (!IsOpener(t)) {
        ++i;
        continue;
      }
      Judged inner;
      std::optional<std::size_t> in = function;
      if (t.kind == TokenKind::kBody) in = t.ref;
      if (t.kind == TokenKind::kValue && t.in_talk) inner = {Use::kScript, {}};
      if (IsPunct(t, "(") && i > 0 && t_[i - 1].kind == TokenKind::kWord)
        inner = {Use::kData, {}};  // a condition
      i = Nested(i, end, inner, in, depth);
    }
  }

  // Reads inside the bracket opened at open; returns the index after its close.
  std::size_t Nested(std::size_t open, std::size_t end, const Judged& items,
                     std::optional<std::size_t> function, int depth) {
    const std::size_t close = Close(open, end);
    if (depth < kMaxDepth) Level(open + 1, close, items, function, depth + 1);
    return std::min(close + 1, end);
  }

  std::size_t Run(std::size_t i, std::size_t end, const Judged& items,
                  std::optional<std::size_t> function, int depth) {
    std::vector<std::pair<std::size_t, std::size_t>> operands;
    std::size_t j = OperandEnd(i, end);
    operands.emplace_back(i, j);
    while (j + 1 < end && IsPunct(t_[j], "+") && IsOperandStart(j + 1)) {
      const std::size_t next = OperandEnd(j + 1, end);
      operands.emplace_back(j + 1, next);
      j = next;
    }
    const Judged judged = UseOf(i, j, items, function);
    Build b;
    for (const auto& [from, to] : operands) {
      const Token& first = t_[from];
      if (first.kind == TokenKind::kLiteral && LiteralEnd(from, end) == to) {
        const MappedText& text = lexed_.literals[first.ref];
        b.text.AppendRange(text, 0, text.bytes.size());
        b.has_text = b.has_text || !text.bytes.empty();
      } else {
        b.text.Append(PlaceholderIn(encoding_), first.origin);
      }
    }
    Emit(std::move(b), judged);
    for (const auto& [from, to] : operands) Inside(from, to, judged, function, depth);
    return j;
  }

  // The brackets of the operand [from, to): values of its literal go where it goes, the
  // elements of an array and a group too, a call's arguments where the callee puts them, an
  // index is data.
  void Inside(std::size_t from, std::size_t to, const Judged& judged,
              std::optional<std::size_t> function, int depth) {
    const bool alone = OperandEnd(from, to) == to &&
                       (t_[from].kind != TokenKind::kLiteral || LiteralEnd(from, to) == to);
    std::size_t k = from;
    if (t_[from].kind == TokenKind::kLiteral) {
      const Judged values = alone ? judged : Judged{};
      const std::size_t values_end = LiteralEnd(from, to);  // once: a literal may hold many
      for (k = from + 1; k < values_end;) k = Nested(k, to, values, function, depth);
    } else if (t_[from].kind == TokenKind::kPunct) {
      k = Nested(from, to, judged, function, depth);
    } else {
      k = from + 1;
    }
    while (k < to) {
      if (IsPunct(t_[k], "(")) {
        k = Nested(k, to, ArgumentsOf(t_[k - 1], judged), function, depth);
      } else if (IsPunct(t_[k], "[")) {
        k = Nested(k, to, {Use::kData, {}}, function, depth);
      } else {
        ++k;
      }
    }
  }

  Judged ArgumentsOf(const Token& callee, const Judged& call) const {
    if (callee.kind != TokenKind::kWord) return {};
    if (IsTextFunction(callee.text)) return {Use::kData, {}, IsSearch(callee.text)};
    if (PassesArguments(callee.text)) return call;
    if (functions_.contains(callee.text)) return {Use::kUnknown, kGhostArgument};
    return {Use::kUnknown, kUndefinedFunction};
  }

  // Where the run [begin, end) goes: what it is compared with is data, what a function returns
  // goes where the function's value goes, what is assigned to a TalkBuilder setting is output,
  // to a variable unknown; inside brackets, where their items go.
  Judged UseOf(std::size_t begin, std::size_t end, const Judged& items,
               std::optional<std::size_t> function) const {
    const Token* prev = begin > 0 ? &t_[begin - 1] : nullptr;
    const Token* next = end < t_.size() ? &t_[end] : nullptr;
    if (IsComparison(prev) || IsComparison(next)) return {Use::kData, {}};
    if (prev == nullptr) return items;
    if (prev->kind == TokenKind::kWord && prev->text == "return") {
      if (function && outputs_.Reaches(lexed_.functions[*function].name)) return {Use::kScript, {}};
      return {Use::kUnknown, kFunctionValue};
    }
    if (IsPunct(*prev, "=") || IsPunct(*prev, "+=")) {
      for (std::size_t j = begin - 1;
           j-- > 0 && (t_[j].kind == TokenKind::kWord || IsPunct(t_[j], "."));)
        if (t_[j].text == "TalkBuilder") return {Use::kScript, {}};
      return {Use::kUnknown, kVariable};
    }
    return items;
  }

  // A text that reaches the baseware, as its use says; where the code does not show its use, as
  // its shape says: a text that looks like data is left out, and one that holds no documented
  // tag either is a script in doubt.
  void Emit(Build build, Judged judged) {
    if (!build.has_text) return;
    if (judged.use == Use::kData) {
      if (judged.searched) OwnWords(build.text.bytes);
      return;
    }
    if (judged.use == Use::kScript) judged.doubt = {};
    if (judged.use == Use::kUnknown) {
      const yaya::LiteralShape shape = yaya::ShapeOf(build.text.bytes, encoding_);
      if (shape == yaya::LiteralShape::kData) return;
      if (shape == yaya::LiteralShape::kScript) judged.doubt = {};
    }
    out_.push_back(Script{dictionary_, std::move(build.text.bytes), std::move(build.text.origin),
                          judged.doubt});
  }

  // The command words of \![...] in text that the ghost's code searches its scripts for.
  void OwnWords(std::string_view text) {
    for (std::size_t i = text.find("\\!["); i != std::string_view::npos;
         i = text.find("\\![", i + 3)) {
      std::size_t end = i + 3;
      while (end < text.size() && text[end] != ',' && text[end] != ']' && text[end] != '\\' &&
             text[end] != ' ' && static_cast<unsigned char>(text[end]) < 0x80)
        ++end;
      if (end > i + 3) own_words_.emplace(text.substr(i + 3, end - i - 3));
    }
  }

  const std::vector<Token>& t_;
  const std::vector<std::size_t>& match_;
  const Lexed& lexed_;
  std::size_t dictionary_;
  TextEncoding encoding_;
  const Outputs& outputs_;
  const std::unordered_set<std::string_view>& functions_;
  std::vector<Script>& out_;
  std::set<std::string>& own_words_;
};

// The line and byte column (from 1) of each offset, which must be in increasing order.
void Place(std::string_view bytes, std::vector<Definition>& definitions, std::size_t first) {
  std::size_t line = 1, line_start = 0, at = 0;
  for (std::size_t k = first; k < definitions.size(); ++k) {
    for (; at < definitions[k].offset && at < bytes.size(); ++at)
      if (bytes[at] == '\n') {
        ++line;
        line_start = at + 1;
      }
    definitions[k].line = line;
    definitions[k].column = definitions[k].offset - line_start + 1;
  }
}

}  // namespace

std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries) {
  std::vector<Lexed> lexed;
  lexed.reserve(dictionaries.size());
  Outputs outputs;
  std::unordered_set<std::string_view> functions;
  for (const Dictionary& d : dictionaries) {
    lexed.push_back(Lex(d.bytes, d.encoding));
    outputs.Read(lexed.back());
    for (const Function& f : lexed.back().functions) functions.insert(f.name);
  }
  outputs.Resolve();
  std::vector<Script> scripts;
  std::set<std::string> own_words;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    const std::size_t first = scripts.size();
    for (MappedText& talk : lexed[k].talks)
      if (!talk.bytes.empty())
        scripts.push_back(Script{k, std::move(talk.bytes), std::move(talk.origin)});
    Walker(lexed[k], k, dictionaries[k].encoding, outputs, functions, scripts, own_words).Run();
    std::stable_sort(
        scripts.begin() + static_cast<std::ptrdiff_t>(first), scripts.end(),
        [](const Script& a, const Script& b) { return a.origin.front() < b.origin.front(); });
  }
  if (!own_words.empty()) {
    const auto words =
        std::make_shared<const std::vector<std::string>>(own_words.begin(), own_words.end());
    for (Script& s : scripts) s.own_commands = words;
  }
  return scripts;
}

std::vector<Definition> Definitions(std::span<const Dictionary> dictionaries) {
  std::vector<Definition> definitions;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    const Lexed lexed = Lex(dictionaries[k].bytes, dictionaries[k].encoding);
    const std::size_t first = definitions.size();
    for (const Lexed::Name& n : lexed.definitions)
      definitions.push_back({n.talk ? Definition::Kind::kTalk : Definition::Kind::kFunction,
                             std::string(n.name), k, n.offset, 0, 0});
    Place(dictionaries[k].bytes, definitions, first);
  }
  return definitions;
}

}  // namespace ssp::dialects::aosora
