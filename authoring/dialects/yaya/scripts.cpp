#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "yaya.h"
#include "yaya_text.h"

namespace ssp::dialects::yaya {

namespace {

// The system functions whose arguments are data, never shown: text and pattern operations, file
// and library paths, YAYA code and names, settings and messages.
constexpr std::array<std::string_view, 60> kDataFunctions = [] {
  std::array<std::string_view, 60> names = {"APPEND_RUNTIME_DIC",
                                            "ASEARCH",
                                            "ASEARCHEX",
                                            "ASORT",
                                            "CUTSPACE",
                                            "DICLOAD",
                                            "DICUNLOAD",
                                            "ERASE",
                                            "ERASEVAR",
                                            "EVAL",
                                            "FCHARSET",
                                            "FCLOSE",
                                            "FCOPY",
                                            "FDEL",
                                            "FENUM",
                                            "FMOVE",
                                            "FOPEN",
                                            "FREAD",
                                            "FRENAME",
                                            "FSIZE",
                                            "FUNCTIONEX",
                                            "FWRITE",
                                            "FWRITE2",
                                            "INSERT",
                                            "ISEVALUABLE",
                                            "ISFUNC",
                                            "ISINSIDE",
                                            "ISVAR",
                                            "LETTONAME",
                                            "LOADLIB",
                                            "LOGGING",
                                            "MKDIR",
                                            "OUTPUTNUM",
                                            "PROCESSGLOBALDEFINE",
                                            "REPLACE",
                                            "REQUESTLIB",
                                            "RE_GREP",
                                            "RE_MATCH",
                                            "RE_REPLACE",
                                            "RE_REPLACEEX",
                                            "RE_SEARCH",
                                            "RE_SPLIT",
                                            "RMDIR",
                                            "SAVEVAR",
                                            "SETDELIM",
                                            "SETGLOBALDEFINE",
                                            "SETSETTING",
                                            "SPLIT",
                                            "SPLITPATH",
                                            "STRFORM",
                                            "STRLEN",
                                            "STRSTR",
                                            "SUBSTR",
                                            "TOLOWER",
                                            "TOUPPER",
                                            "TRANSLATE",
                                            "UNDEFGLOBALDEFINE",
                                            "UNLOADLIB",
                                            "ZEN2HAN",
                                            "HAN2ZEN"};
  std::sort(names.begin(), names.end());
  return names;
}();

bool IsDataFunction(std::string_view name) {
  return std::binary_search(kDataFunctions.begin(), kDataFunctions.end(), name);
}

// The ghost's own names, for the longest match after "%".
class NameSet {
 public:
  void Add(std::string_view name) {
    std::uint32_t node = 0;
    for (const char c : name) node = Child(node, static_cast<unsigned char>(c));
    nodes_[node].ends = true;
  }

  // Bytes of the longest name that text begins with; 0 for none.
  std::size_t LongestPrefix(std::string_view text) const {
    std::size_t longest = 0;
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint32_t next = Find(node, static_cast<unsigned char>(text[i]));
      if (next == 0) break;
      node = next;
      if (nodes_[node].ends) longest = i + 1;
    }
    return longest;
  }

 private:
  struct Node {
    std::vector<std::pair<unsigned char, std::uint32_t>> next;
    bool ends = false;
  };

  std::uint32_t Find(std::uint32_t node, unsigned char c) const {
    for (const auto& [byte, child] : nodes_[node].next)
      if (byte == c) return child;
    return 0;
  }
  std::uint32_t Child(std::uint32_t node, unsigned char c) {
    if (const std::uint32_t found = Find(node, c)) return found;
    const auto child = static_cast<std::uint32_t>(nodes_.size());
    nodes_[node].next.emplace_back(c, child);
    nodes_.emplace_back();
    return child;
  }

  std::vector<Node> nodes_{1};
};

bool IsPunct(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunct && t.text == text;
}

bool IsAssignment(const Token& t) {
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", ",=", ":="};
  return t.kind == TokenKind::kPunct &&
         std::find(std::begin(kOps), std::end(kOps), t.text) != std::end(kOps);
}

// An operator whose result is a number or a truth value, never text built for the baseware.
bool IsNonTextOperator(const Token& t) {
  static constexpr std::string_view kOps[] = {"==", "!=", "<", ">", "<=", ">=", "&&", "||", "!",
                                              "-",  "*",  "/", "%", "&",  "|",  "++", "--"};
  if (t.kind == TokenKind::kWord) return t.text == "_in_";
  return t.kind == TokenKind::kPunct &&
         std::find(std::begin(kOps), std::end(kOps), t.text) != std::end(kOps);
}

// For each opening bracket token, the index of the token that closes it (or the end); the other
// entries are unused. One pass with a stack, so that every later scan jumps over a bracket in
// one step.
std::vector<std::size_t> MatchBrackets(const std::vector<Token>& tokens) {
  static constexpr std::string_view kOpeners = "([{", kClosers = ")]}";
  std::vector<std::size_t> match(tokens.size(), tokens.size());
  std::vector<std::size_t> open;
  std::array<std::size_t, 3> open_of_kind{};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::kPunct || t.text.size() != 1) continue;
    if (const std::size_t k = kOpeners.find(t.text[0]); k != std::string_view::npos) {
      open.push_back(i);
      ++open_of_kind[k];
      continue;
    }
    const std::size_t k = kClosers.find(t.text[0]);
    // A closer without an opener of its kind closes nothing; brackets of other kinds still open
    // inside close with it.
    if (k == std::string_view::npos || open_of_kind[k] == 0) continue;
    while (true) {
      const std::size_t top = open.back();
      open.pop_back();
      const std::size_t top_kind = kOpeners.find(tokens[top].text[0]);
      --open_of_kind[top_kind];
      if (top_kind == k) {
        match[top] = i;
        break;
      }
    }
  }
  return match;
}

bool IsOpening(const Token& t) {
  return t.kind == TokenKind::kPunct && (t.text == "(" || t.text == "[");
}

// Blocks nested deeper than this are skipped whole: a bound on the reader's stack.
constexpr int kMaxDepth = 200;

// Text being put together from literals and placeholders.
struct Build {
  MappedText text;
  bool has_text = false;  // holds a byte of a literal
};

struct FunctionKind {
  bool is_void = false;  // output discarded
  bool all = false;      // every candidate joined
};

class Walker {
 public:
  Walker(const Lexed& lexed, std::size_t dictionary, TextEncoding encoding, const NameSet& names,
         std::vector<Script>& out)
      : t_(lexed.tokens),
        literals_(lexed.literals),
        match_(MatchBrackets(lexed.tokens)),
        dictionary_(dictionary),
        encoding_(encoding),
        names_(names),
        out_(out) {}

  void Run() {
    std::size_t i = 0;
    while (i < t_.size()) {
      FunctionKind kind;
      std::size_t body = 0;
      // Where a definition is not, none begins at the modifiers and line ends looked at either.
      const bool function = FunctionAt(i, kind, body);
      i = function ? Function(body, kind) : std::max(i + 1, body);
    }
  }

  // Whether a function definition begins at i: a name, modifiers after ":", and "{" (on the same
  // or a later line); body gets the index of the "{", or of the token where that ends.
  static bool FunctionAt(const std::vector<Token>& t, std::size_t i, FunctionKind& kind,
                         std::size_t& body) {
    body = i;
    if (t[i].kind != TokenKind::kWord) return false;
    std::size_t j = i + 1;
    while (j + 1 < t.size() && IsPunct(t[j], ":") && t[j + 1].kind == TokenKind::kWord) {
      kind.is_void = kind.is_void || t[j + 1].text == "void";
      kind.all = kind.all || t[j + 1].text == "all";
      j += 2;
    }
    while (j < t.size() && t[j].kind == TokenKind::kEnd) ++j;
    body = j;
    return j < t.size() && IsPunct(t[j], "{");
  }

 private:
  bool FunctionAt(std::size_t i, FunctionKind& kind, std::size_t& body) const {
    return FunctionAt(t_, i, kind, body);
  }

  std::size_t Function(std::size_t open, FunctionKind kind) {
    kind_ = kind;
    pending_.clear();
    pending_of_.clear();
    std::size_t i = open + 1;
    const std::size_t first = out_.size();
    std::vector<Build> rows = Block(i, 0, kind.all);
    if (!kind.is_void)
      for (Build& row : rows) Emit(std::move(row));
    for (Build& build : pending_) Emit(std::move(build));
    // A function's outputs are complete at its end, the texts of its calls' arguments before:
    // into file order.
    const auto in_file_order = [](const Script& a, const Script& b) {
      return a.origin.front() < b.origin.front();
    };
    const auto begin = out_.begin() + static_cast<std::ptrdiff_t>(first);
    if (!std::is_sorted(begin, out_.end(), in_file_order))
      std::stable_sort(begin, out_.end(), in_file_order);
    return i;
  }

  void Emit(Build build) {
    if (!build.has_text) return;
    out_.push_back(Script{dictionary_, std::move(build.text.bytes), std::move(build.text.origin)});
  }

  std::uint32_t OriginOf(std::size_t token) const {
    return token < t_.size() ? t_[token].origin : t_.empty() ? 0 : t_.back().origin;
  }

  void AppendPlaceholder(Build& b, std::uint32_t origin) const {
    b.text.Append(PlaceholderIn(encoding_), origin);
  }

  void Append(Build& to, Build from) const {
    to.text.AppendRange(from.text, 0, from.text.bytes.size());
    to.has_text = to.has_text || from.has_text;
  }

  // The statements up to the "}" that closes the block (i is after its "{"; afterwards after the
  // "}"); returns its outputs: one per pick of a candidate of each "--" group, or one of all
  // candidates joined.
  std::vector<Build> Block(std::size_t& i, int depth, bool all) {
    std::vector<std::vector<Build>> groups(1);
    while (i < t_.size()) {
      const Token& t = t_[i];
      if (t.kind == TokenKind::kEnd) {
        ++i;
      } else if (IsPunct(t, "}")) {
        ++i;
        break;
      } else if (IsPunct(t, "--")) {
        groups.emplace_back();
        ++i;
      } else {
        Statement(i, depth, groups.back());
      }
    }
    return Outputs(std::move(groups), all);
  }

  static std::uint32_t FirstOrigin(const std::vector<Build>& group) {
    return group.front().text.origin.empty() ? 0 : group.front().text.origin.front();
  }

  // The outputs of a block's groups. Each pick of the r-th output takes the r-th candidate of
  // every group that has one, and one placeholder for each run of groups that have fewer: every
  // candidate is read once, so the work stays linear in the candidates.
  std::vector<Build> Outputs(std::vector<std::vector<Build>> groups, bool all) const {
    std::erase_if(groups, [](const std::vector<Build>& g) { return g.empty(); });
    if (all) {
      Build joined;
      for (auto& group : groups)
        for (Build& b : group) Append(joined, std::move(b));
      return {std::move(joined)};
    }
    if (groups.size() <= 1) return groups.empty() ? std::vector<Build>() : std::move(groups[0]);
    const std::size_t n = groups.size();
    std::size_t count = 0;
    for (const auto& group : groups) count = std::max(count, group.size());
    std::vector<std::vector<std::size_t>> last_in_row(count);
    for (std::size_t g = 0; g < n; ++g) last_in_row[groups[g].size() - 1].push_back(g);
    // The groups that have a candidate for the row, in order, as a list linked through n.
    std::vector<std::size_t> next(n + 1), prev(n + 1);
    for (std::size_t g = 0; g <= n; ++g) {
      next[g] = g == n ? 0 : g + 1;
      prev[g] = g == 0 ? n : g - 1;
    }
    std::vector<std::uint32_t> first(n);  // taken before the candidates move into the rows
    for (std::size_t g = 0; g < n; ++g) first[g] = FirstOrigin(groups[g]);
    std::vector<Build> rows(count);
    for (std::size_t r = 0; r < count; ++r) {
      std::size_t expected = 0;
      for (std::size_t g = next[n]; g != n; g = next[g]) {
        if (g != expected) AppendPlaceholder(rows[r], first[expected]);
        Append(rows[r], std::move(groups[g][r]));
        expected = g + 1;
      }
      if (expected != n) AppendPlaceholder(rows[r], first[expected]);
      for (const std::size_t g : last_in_row[r]) {
        next[prev[g]] = next[g];
        prev[next[g]] = prev[g];
      }
    }
    return rows;
  }

  // The end of the statement at i: its line end, ";", or a brace outside brackets.
  std::size_t StatementEnd(std::size_t i) const {
    while (i < t_.size()) {
      const Token& t = t_[i];
      if (t.kind == TokenKind::kEnd || IsPunct(t, "{") || IsPunct(t, "}")) return i;
      i = IsOpening(t) ? match_[i] + 1 : i + 1;
    }
    return i;
  }

  // A control statement's condition or labels, which are data, up to its "{" (for and foreach:
  // also across their ";"), or to the line end.
  std::size_t SkipHeader(std::size_t i, bool across_ends) const {
    while (i < t_.size() && !IsPunct(t_[i], "{") && !IsPunct(t_[i], "}") &&
           (across_ends || t_[i].kind != TokenKind::kEnd))
      i = IsOpening(t_[i]) ? match_[i] + 1 : i + 1;
    return i;
  }

  // The body of a control statement at i: a block, or the one statement that follows. Its
  // outputs are candidates of the enclosing group.
  void Body(std::size_t& i, int depth, std::vector<Build>& group) {
    while (i < t_.size() && t_[i].kind == TokenKind::kEnd) ++i;
    if (i < t_.size() && IsPunct(t_[i], "{")) {
      NestedBlock(i, depth, group);
    } else if (i < t_.size() && !IsPunct(t_[i], "}")) {
      Statement(i, depth + 1, group);
    }
  }

  void NestedBlock(std::size_t& i, int depth, std::vector<Build>& group) {
    if (depth >= kMaxDepth) {
      i = std::min(match_[i] + 1, t_.size());
      return;
    }
    ++i;
    for (Build& b : Block(i, depth + 1, false)) group.push_back(std::move(b));
  }

  void Statement(std::size_t& i, int depth, std::vector<Build>& group) {
    if (depth >= kMaxDepth) {
      i = std::max(i + 1, StatementEnd(i));
      return;
    }
    const Token& t = t_[i];
    if (IsPunct(t, "{")) {
      NestedBlock(i, depth, group);
      return;
    }
    if (t.kind == TokenKind::kWord) {
      const std::string_view w = t.text;
      if (w == "if" || w == "elseif" || w == "while" || w == "switch" || w == "case" ||
          w == "when" || w == "for" || w == "foreach") {
        i = SkipHeader(i + 1, w == "for" || w == "foreach");
        Body(i, depth, group);
        return;
      }
      if (w == "else" || w == "others") {
        ++i;
        Body(i, depth, group);
        return;
      }
      if (w == "void" || w == "break" || w == "continue") {
        i = StatementEnd(i + 1);
        return;
      }
      if (w == "return" || w == "parallel") {
        ++i;
        if (i < t_.size() && t_[i].kind != TokenKind::kEnd && !IsPunct(t_[i], "}"))
          Statement(i, depth + 1, group);
        return;
      }
    }
    const std::size_t end = StatementEnd(i);
    std::size_t op = i;
    while (op < end && !IsAssignment(t_[op])) op = IsOpening(t_[op]) ? match_[op] + 1 : op + 1;
    if (op >= end) {
      Build candidate = Expression(i, end);
      if (!kind_.is_void) group.push_back(std::move(candidate));
    } else {
      Assign(i, op, end);
    }
    i = end;
  }

  // name = value starts the text of a variable; name += value adds to it, as one text; the other
  // assignments compute numbers, or add an element to an array (",="), which is a text alone.
  void Assign(std::size_t lhs, std::size_t op, std::size_t end) {
    const std::string_view how = t_[op].text;
    Build value = Expression(op + 1, end);
    if (how == ",=") {
      Emit(std::move(value));
      return;
    }
    if (how != "=" && how != ":=" && how != "+=") return;
    const std::string_view name = t_[lhs].text;
    const auto it = pending_of_.find(name);
    if (how == "+=" && it != pending_of_.end()) {
      Append(pending_[it->second], std::move(value));
      return;
    }
    Build start;
    if (how == "+=") AppendPlaceholder(start, OriginOf(op));  // what the variable held before
    Append(start, std::move(value));
    if (it != pending_of_.end()) {
      Emit(std::move(pending_[it->second]));
      pending_[it->second] = std::move(start);
    } else {
      pending_of_.emplace(name, pending_.size());
      pending_.push_back(std::move(start));
    }
  }

  // The text of the expression [begin, end): its literals joined across "+", with placeholders
  // for what code computes. Literals that are data (operands of comparisons and arithmetic,
  // arguments of data functions, indexes) are left out; other arguments and array elements are
  // texts of their own.
  Build Expression(std::size_t begin, std::size_t end) {
    Build b;
    std::vector<std::size_t> commas;
    bool computed = false;
    for (std::size_t k = begin; k < end; k = IsOpening(t_[k]) ? match_[k] + 1 : k + 1) {
      if (IsPunct(t_[k], ",")) commas.push_back(k);
      computed = computed || IsNonTextOperator(t_[k]);
    }
    if (computed || begin >= end) {
      AppendPlaceholder(b, OriginOf(begin));
      return b;
    }
    if (!commas.empty()) {
      commas.push_back(end);
      std::size_t from = begin;
      for (const std::size_t comma : commas) {
        Emit(Expression(from, comma));
        from = comma + 1;
      }
      AppendPlaceholder(b, OriginOf(begin));
      return b;
    }
    std::size_t from = begin;
    for (std::size_t k = begin; k <= end; k = k < end && IsOpening(t_[k]) ? match_[k] + 1 : k + 1) {
      if (k < end && !IsPunct(t_[k], "+")) continue;
      Piece(from, std::min(k, end), b);
      from = k + 1;
    }
    return b;
  }

  void Piece(std::size_t begin, std::size_t end, Build& b) {
    if (begin >= end) return;
    const Token& first = t_[begin];
    if (end - begin == 1 && first.kind == TokenKind::kLiteral) {
      AppendLiteral(literals_[first.literal], b);
      return;
    }
    const bool nested = expression_depth_ < kMaxDepth;
    ++expression_depth_;
    if (nested && IsPunct(first, "(") && match_[begin] == end - 1) {
      Append(b, Expression(begin + 1, end - 1));
    } else if (nested && IsIndexedList(begin, end)) {
      // ('...', '...')[_i]: one element is picked at run time, so each is a text of its own.
      Emit(Expression(begin + 1, match_[begin]));
      AppendPlaceholder(b, OriginOf(begin));
    } else {
      if (nested && first.kind == TokenKind::kWord && end - begin >= 3 &&
          IsPunct(t_[begin + 1], "(") && match_[begin + 1] == end - 1 &&
          !IsDataFunction(first.text))
        Emit(Expression(begin + 2, end - 1));  // the arguments, each a text of its own
      AppendPlaceholder(b, OriginOf(begin));
    }
    --expression_depth_;
  }

  // Whether [begin, end) is a list of several elements in parentheses, indexed: "(", elements
  // with "," between them, ")" and then "[...]" up to end. (One literal indexed, ("a,b")[1],
  // picks a part of its text, as "a,b"[1] does.)
  bool IsIndexedList(std::size_t begin, std::size_t end) const {
    if (!IsPunct(t_[begin], "(") || match_[begin] + 2 >= end) return false;
    const std::size_t close = match_[begin], index = close + 1;
    if (!IsPunct(t_[index], "[") || match_[index] != end - 1) return false;
    for (std::size_t k = begin + 1; k < close; k = IsOpening(t_[k]) ? match_[k] + 1 : k + 1)
      if (IsPunct(t_[k], ",")) return true;
    return false;
  }

  // A literal's text, with the ghost's own %name (longest match, an index after it included) and
  // %[N] as placeholders where the literal expands them.
  void AppendLiteral(const Literal& literal, Build& b) const {
    const MappedText& text = literal.text;
    b.has_text = b.has_text || !text.bytes.empty();
    if (!literal.expands || text.bytes.find('%') == std::string::npos) {
      b.text.AppendRange(text, 0, text.bytes.size());
      return;
    }
    const std::string_view s = text.bytes;
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t embedded = s[i] == '%' ? EmbeddedNameLength(s, i + 1) : 0;
      if (embedded != 0) {
        b.text.Append(PlaceholderIn(encoding_), text.origin[i]);
        i += 1 + embedded;
        continue;
      }
      const std::size_t n = CharLength(s, i, encoding_);
      b.text.AppendRange(text, i, i + n);
      i += n;
    }
  }

  // Bytes after a "%" at i - 1 that YAYA replaces: "[N]", or a name of the ghost with an index
  // after it. 0 when the "%" stays as written.
  std::size_t EmbeddedNameLength(std::string_view s, std::size_t i) const {
    if (i < s.size() && s[i] == '[') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      return j > i + 1 && j < s.size() && s[j] == ']' ? j + 1 - i : 0;
    }
    const std::size_t name = names_.LongestPrefix(s.substr(i));
    if (name == 0) return 0;
    std::size_t j = i + name;
    if (j < s.size() && s[j] == '[') {
      // The index ends before the next "%", so that no byte is read for two of them.
      std::size_t close = j + 1;
      while (close < s.size() && s[close] != ']' && s[close] != '%') ++close;
      if (close < s.size() && s[close] == ']') j = close + 1;
    }
    return j - i;
  }

 private:
  const std::vector<Token>& t_;
  const std::vector<Literal>& literals_;
  std::vector<std::size_t> match_;
  std::size_t dictionary_;
  TextEncoding encoding_;
  const NameSet& names_;
  std::vector<Script>& out_;
  FunctionKind kind_;
  int expression_depth_ = 0;
  std::vector<Build> pending_;  // variables' texts so far, in the order of their first assignment
  std::unordered_map<std::string_view, std::size_t> pending_of_;
};

// Every function name and every assigned variable of the dictionary.
void CollectNames(const Lexed& lexed, NameSet& names) {
  const std::vector<Token>& t = lexed.tokens;
  int depth = 0;
  std::size_t looked_to = 0;  // the tokens before it begin no definition
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsPunct(t[i], "{")) ++depth;
    if (IsPunct(t[i], "}") && depth > 0) --depth;
    if (t[i].kind != TokenKind::kWord) continue;
    FunctionKind kind;
    std::size_t body = i;
    const bool function = depth == 0 && i >= looked_to && Walker::FunctionAt(t, i, kind, body);
    looked_to = std::max(looked_to, body);
    if (function || (i + 1 < t.size() && IsAssignment(t[i + 1]))) names.Add(t[i].text);
  }
}

}  // namespace

std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries) {
  std::vector<Macro> globals;
  std::vector<MappedText> texts;
  std::vector<Lexed> lexed;
  texts.reserve(dictionaries.size());
  NameSet names;
  for (const Dictionary& d : dictionaries) {
    texts.push_back(Preprocess(d.bytes, d.path, d.encoding, globals));
    lexed.push_back(Lex(texts.back(), d.encoding));
    CollectNames(lexed.back(), names);
  }
  std::vector<Script> scripts;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    Walker(lexed[k], k, dictionaries[k].encoding, names, scripts).Run();
  }
  return scripts;
}

}  // namespace ssp::dialects::yaya
