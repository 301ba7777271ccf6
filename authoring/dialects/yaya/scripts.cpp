#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "data_shape.h"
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

// Whether t is the punctuator text, a literal of N - 1 bytes. Compared at that length known to
// the compiler, so that each test is a few instructions where it stands: as a call that compared
// through memcmp it took a third of BM_yaya_read/braces.
template <std::size_t N>
bool IsPunct(const Token& t, const char (&text)[N]) {
  return t.kind == TokenKind::kPunct && t.text.size() == N - 1 &&
         std::char_traits<char>::compare(t.text.data(), text, N - 1) == 0;
}

// Whether text is one of ops, operators of one or two bytes, compared byte by byte: std::find
// over string_views compared each entry through memcmp, a twentieth of BM_yaya_read/ghost.
template <std::size_t N>
bool IsOperatorIn(std::string_view text, const std::string_view (&ops)[N]) {
  if (text.empty() || text.size() > 2) return false;
  for (const std::string_view op : ops)
    if (op.size() == text.size() && op[0] == text[0] && (op.size() == 1 || op[1] == text[1]))
      return true;
  return false;
}

bool IsAssignment(const Token& t) {
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", ",=", ":="};
  return t.kind == TokenKind::kPunct && IsOperatorIn(t.text, kOps);
}

// An operator whose result is a number or a truth value, never text built for the baseware.
bool IsNonTextOperator(const Token& t) {
  static constexpr std::string_view kOps[] = {"==", "!=", "<", ">", "<=", ">=", "&&", "||", "!",
                                              "-",  "*",  "/", "%", "&",  "|",  "++", "--"};
  if (t.kind == TokenKind::kWord) return t.text == "_in_";
  return t.kind == TokenKind::kPunct && IsOperatorIn(t.text, kOps);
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
    // A statement ends at its line: a "(" or "[" left open there (a typo in code) ends with it,
    // on the statement's last token, so that the statements after it are read as their own
    // instead of as its inside up to the end of the file. A "{" spans lines.
    if (t.kind == TokenKind::kEnd) {
      while (!open.empty() && tokens[open.back()].text[0] != '{') {
        match[open.back()] = std::max(open.back(), i - 1);
        --open_of_kind[kOpeners.find(tokens[open.back()].text[0])];
        open.pop_back();
      }
      continue;
    }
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

// Where a value goes, as far as the dictionaries show it.
enum class Use : std::uint8_t { kScript, kData, kUnknown };

// The end of the statement at i: its line end, ";", or a brace outside brackets.
std::size_t StatementEndIn(const std::vector<Token>& t, const std::vector<std::size_t>& match,
                           std::size_t i) {
  while (i < t.size()) {
    if (t[i].kind == TokenKind::kEnd || IsPunct(t[i], "{") || IsPunct(t[i], "}")) return i;
    i = IsOpening(t[i]) ? match[i] + 1 : i + 1;
  }
  return i;
}

// The end of a control statement's condition or labels at i: its "{" (for and foreach: also
// across their ";"), or its line end.
std::size_t HeaderEndIn(const std::vector<Token>& t, const std::vector<std::size_t>& match,
                        std::size_t i, bool across_ends) {
  while (i < t.size() && !IsPunct(t[i], "{") && !IsPunct(t[i], "}") &&
         (across_ends || t[i].kind != TokenKind::kEnd))
    i = IsOpening(t[i]) ? match[i] + 1 : i + 1;
  return i;
}

bool IsConditionKeyword(std::string_view w) {
  return w == "if" || w == "elseif" || w == "while" || w == "switch" || w == "case" || w == "when";
}

// System functions that give back their first argument changed: what flows into it goes where
// their result goes.
bool PassesFirstArgument(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "CUTSPACE",     "ERASE",  "HAN2ZEN", "INSERT",  "REPLACE",   "RE_REPLACE",
      "RE_REPLACEEX", "SUBSTR", "TOLOWER", "TOUPPER", "TRANSLATE", "ZEN2HAN"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// What the ghost's code does with its variables and its functions' arguments (_argv[n]), each
// followed within its function. A use is output (a candidate, or text joined into one), data (an
// argument of a data function, an index, an operand of a comparison, a condition), unknown (an
// argument of a function that no dictionary defines, a loop header), or a flow into a variable or
// into an argument of a ghost function. A variable is a script when a flow of its uses reaches
// output, data when each of them ends in data, and unknown otherwise (also when it is never used).
class DataFlow {
 public:
  static constexpr std::uint32_t kVariable = 0xFFFFFFFF, kAnyArgument = 0xFFFFFFFE;

  // Names a function before any is read, so that calls to later ones are known; the first
  // definition of a name wins, as YAYA takes one.
  void Declare(std::string_view name, std::size_t function) { functions_.emplace(name, function); }

  // The uses in the body of the function whose "{" is t[open].
  void Read(std::size_t function, std::string_view name, const std::vector<Token>& t,
            const std::vector<std::size_t>& match, std::size_t open) {
    // An event's candidates reach the baseware; another function's go to its callers.
    const Use output = name.starts_with("On") ? Use::kScript : Use::kUnknown;
    BodyReader reader{*this, t, match, function, output};
    const std::size_t end = std::min(match[open], t.size());
    reader.Statements(open + 1, end);
    reader.Embedded(open + 1, end);
  }

  // Each node's verdict, once every function is read: two passes against the flows.
  void Resolve() {
    const std::size_t n = uses_.size();
    std::vector<std::vector<std::uint32_t>> into(n);
    for (std::uint32_t from = 0; from < n; ++from)
      for (const std::uint32_t to : uses_[from].flows) into[to].push_back(from);
    verdict_.assign(n, Use::kData);
    const auto spread = [&](Use use, const auto& seeds) {
      std::vector<std::uint32_t> work;
      for (std::uint32_t k = 0; k < n; ++k)
        if (verdict_[k] != Use::kScript && seeds(k)) {
          verdict_[k] = use;
          work.push_back(k);
        }
      while (!work.empty()) {
        const std::uint32_t k = work.back();
        work.pop_back();
        for (const std::uint32_t from : into[k])
          if (verdict_[from] != Use::kScript && verdict_[from] != use) {
            verdict_[from] = use;
            work.push_back(from);
          }
      }
    };
    spread(Use::kScript, [&](std::uint32_t k) { return uses_[k].output; });
    spread(Use::kUnknown, [&](std::uint32_t k) {
      return uses_[k].unknown || (!uses_[k].data && uses_[k].flows.empty());
    });
  }

  Use OfVariable(std::size_t function, std::string_view name) const {
    return VerdictOf({function, name, kVariable});
  }

  // What the n-th argument of a call to callee is: unknown where no dictionary defines it.
  Use OfArgument(std::string_view callee, std::size_t n) const {
    const auto it = functions_.find(callee);
    if (it == functions_.end()) return Use::kUnknown;
    const Use any = VerdictOf({it->second, "_argv", kAnyArgument});
    const Use own = VerdictOf({it->second, "_argv", static_cast<std::uint32_t>(n)});
    if (any == Use::kScript || (own == Use::kData && any == Use::kUnknown && HasNode(it->second)))
      return any;
    return own;
  }

  bool Defines(std::string_view name) const { return functions_.contains(name); }

 private:
  struct Key {
    std::size_t function;
    std::string_view name;
    std::uint32_t argument;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      // The golden-ratio multiplier in the width of size_t, so that 32-bit builds spread too.
      constexpr std::size_t kSpread = static_cast<std::size_t>(0x9E3779B97F4A7C15ull);
      return std::hash<std::string_view>()(k.name) ^ (k.function * kSpread) ^ k.argument;
    }
  };
  struct Uses {
    bool output = false, data = false, unknown = false;
    std::vector<std::uint32_t> flows;
  };
  // Where a use goes: a verdict, or a node it flows into.
  struct Target {
    Use use = Use::kScript;
    std::optional<std::uint32_t> node;
  };

  std::uint32_t Node(const Key& key) {
    const auto [it, added] = nodes_.emplace(key, static_cast<std::uint32_t>(uses_.size()));
    if (added) uses_.emplace_back();
    return it->second;
  }
  Use VerdictOf(const Key& key) const {
    const auto it = nodes_.find(key);
    return it == nodes_.end() ? Use::kUnknown : verdict_[it->second];
  }
  bool HasNode(std::size_t function) const {
    return nodes_.contains({function, "_argv", kAnyArgument});
  }

  void Record(std::uint32_t node, const Target& to) {
    Uses& u = uses_[node];
    if (to.node) {
      if (*to.node != node) u.flows.push_back(*to.node);
    } else {
      (to.use == Use::kScript ? u.output : to.use == Use::kData ? u.data : u.unknown) = true;
    }
  }

  struct BodyReader {
    DataFlow& flow;
    const std::vector<Token>& t;
    const std::vector<std::size_t>& match;
    std::size_t function;
    Use output;

    std::size_t Close(std::size_t open, std::size_t end) const {
      return std::min(match[open], end);
    }
    // The token after the bracket opened at open, at most end.
    std::size_t Skip(std::size_t open, std::size_t end) const {
      return std::min(Close(open, end) + 1, end);
    }

    void Statements(std::size_t i, std::size_t end) {
      while (i < end) {
        const Token& tok = t[i];
        if (tok.kind == TokenKind::kEnd || IsPunct(tok, "{") || IsPunct(tok, "}") ||
            IsPunct(tok, "--")) {
          ++i;
          continue;
        }
        if (tok.kind == TokenKind::kWord) {
          const std::string_view w = tok.text;
          if (IsConditionKeyword(w) || w == "for" || w == "foreach") {
            const std::size_t h =
                std::min(HeaderEndIn(t, match, i + 1, !IsConditionKeyword(w)), end);
            Expression(i + 1, h, {IsConditionKeyword(w) ? Use::kData : Use::kUnknown, {}}, 0);
            i = h;
            continue;
          }
          if (w == "else" || w == "others" || w == "break" || w == "continue" || w == "return" ||
              w == "parallel") {
            ++i;
            continue;
          }
          if (w == "void") {
            const std::size_t e = std::min(StatementEndIn(t, match, i + 1), end);
            Expression(i + 1, e, {Use::kData, {}}, 0);
            i = e;
            continue;
          }
        }
        const std::size_t e = std::max(i + 1, std::min(StatementEndIn(t, match, i), end));
        std::size_t op = i;
        while (op < e && !IsAssignment(t[op])) op = IsOpening(t[op]) ? match[op] + 1 : op + 1;
        if (op >= e) {
          Expression(i, e, {output, {}}, 0);
        } else {
          const std::string_view how = t[op].text;
          Expression(i + 1, op, {Use::kData, {}}, 0);  // an index after the name
          Target to{Use::kData, {}};
          if ((how == "=" || how == ":=" || how == "+=" || how == ",=") &&
              t[i].kind == TokenKind::kWord)
            to.node = flow.Node({function, t[i].text, kVariable});
          Expression(op + 1, e, to, 0);
        }
        i = e;
      }
    }

    void Expression(std::size_t begin, std::size_t end, Target to, int depth) {
      if (begin >= end || depth >= kMaxDepth) return;
      bool commas = false;
      for (std::size_t k = begin; k < end; k = IsOpening(t[k]) ? Close(k, end) + 1 : k + 1) {
        commas = commas || IsPunct(t[k], ",");
        if (IsNonTextOperator(t[k])) to = {Use::kData, {}};
      }
      if (commas) {
        std::size_t from = begin;
        for (std::size_t k = begin; k <= end;
             k = k < end && IsOpening(t[k]) ? Skip(k, end) : k + 1) {
          if (k < end && !IsPunct(t[k], ",")) continue;
          Expression(from, std::min(k, end), to, depth + 1);
          from = k + 1;
        }
        return;
      }
      for (std::size_t k = begin; k < end;) {
        const Token& tok = t[k];
        if (tok.kind == TokenKind::kWord && k + 1 < end && IsPunct(t[k + 1], "(")) {
          Call(tok.text, k + 2, Close(k + 1, end), to, depth);
          k = Close(k + 1, end) + 1;
        } else if (IsPunct(tok, "(")) {
          Expression(k + 1, Close(k, end), to, depth + 1);
          k = Close(k, end) + 1;
        } else if (IsPunct(tok, "[")) {
          Expression(k + 1, Close(k, end), {Use::kData, {}}, depth + 1);
          k = Close(k, end) + 1;
        } else if (tok.kind == TokenKind::kWord && tok.text == "_argv") {
          k = Argument(k, end, to);
        } else {
          if (tok.kind == TokenKind::kWord)
            flow.Record(flow.Node({function, tok.text, kVariable}), to);
          ++k;
        }
      }
    }

    // _argv[N] with a number N is that argument; _argv otherwise stands for any of them.
    std::size_t Argument(std::size_t k, std::size_t end, const Target& to) {
      std::uint32_t n = kAnyArgument;
      std::size_t next = k + 1;
      if (k + 3 < end && IsPunct(t[k + 1], "[") && match[k + 1] == k + 3 &&
          t[k + 2].kind == TokenKind::kWord && !t[k + 2].text.empty() &&
          std::all_of(t[k + 2].text.begin(), t[k + 2].text.end(),
                      [](char c) { return c >= '0' && c <= '9'; }) &&
          t[k + 2].text.size() < 9) {
        n = static_cast<std::uint32_t>(std::stoul(std::string(t[k + 2].text)));
        next = k + 4;
      }
      flow.Record(flow.Node({function, "_argv", n}), to);
      return next;
    }

    void Call(std::string_view name, std::size_t begin, std::size_t close, const Target& to,
              int depth) {
      const auto known = flow.functions_.find(name);
      std::size_t n = 0, from = begin;
      for (std::size_t k = begin; k <= close;
           k = k < close && IsOpening(t[k]) ? Skip(k, close) : k + 1) {
        if (k < close && !IsPunct(t[k], ",")) continue;
        Target arg{Use::kUnknown, {}};
        if (IsDataFunction(name))
          arg = n == 0 && PassesFirstArgument(name) ? to : Target{Use::kData, {}};
        else if (known != flow.functions_.end())
          arg.node = flow.Node({known->second, "_argv", static_cast<std::uint32_t>(n)});
        Expression(from, std::min(k, close), arg, depth + 1);
        from = k + 1;
        ++n;
      }
    }

    // Variables that the "..." literals of the body embed (%_x, or inside %(...)) are output.
    void Embedded(std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        const std::string_view s = t[k].text;
        if (t[k].kind != TokenKind::kLiteral || s.starts_with("'") || s.starts_with("<<'"))
          continue;
        for (std::size_t i = s.find('%'); i != std::string_view::npos; i = s.find('%', i + 1)) {
          if (i + 1 < s.size() && s[i + 1] == '_') {
            EmbeddedName(s, i + 1);
          } else if (i + 1 < s.size() && s[i + 1] == '(') {
            // The names inside, up to its ")" or the next "%", where the search goes on: every
            // byte is read once.
            std::size_t j = i + 2;
            while (j < s.size() && s[j] != ')' && s[j] != '%')
              j = s[j] == '_' && !IsNameByte(s[j - 1]) ? EmbeddedName(s, j) : j + 1;
            i = j - 1;
          }
        }
      }
    }

    // Marks the longest local variable that s[at...] begins with as output; returns
    // the end of the name bytes there. Names longer than kLongestName are not looked for, so
    // that each place costs a bounded number of lookups.
    std::size_t EmbeddedName(std::string_view s, std::size_t at) {
      static constexpr std::size_t kLongestName = 64;
      std::size_t e = at + 1;
      while (e < s.size() && IsNameByte(s[e])) ++e;
      for (std::size_t len = std::min(e - at, kLongestName); len > 1; --len) {
        const auto it = flow.nodes_.find({function, s.substr(at, len), kVariable});
        if (it != flow.nodes_.end()) {
          flow.uses_[it->second].output = true;
          break;
        }
      }
      return e;
    }

    static bool IsNameByte(char c) {
      return c == '_' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
             (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    }
  };

  std::unordered_map<std::string_view, std::size_t> functions_;
  std::unordered_map<Key, std::uint32_t, KeyHash> nodes_;
  std::vector<Uses> uses_;
  std::vector<Use> verdict_;
};

// Text being put together from literals and placeholders.
struct Build {
  MappedText text;
  bool has_text = false;  // holds a byte of a literal
};

// Where a text goes, and, where the dictionary does not show it, why it was taken for a script.
struct Judged {
  Use use = Use::kScript;
  std::string_view doubt = {};
};

constexpr std::string_view kUnusedVariable =
    "it is assigned to a variable whose use the dictionaries do not show";
constexpr std::string_view kUndefinedFunction =
    "it is an argument of a function that no dictionary defines";
constexpr std::string_view kFunctionValue =
    "it is the value of a function that is not an event (On...), which its callers may use as data";
constexpr std::string_view kUnusedArgument =
    "it is an argument that its function does not visibly use";

// The functions' "{" tokens of one dictionary, in order, and the ids the data flow knows them by.
struct FunctionIds {
  std::vector<std::size_t> opens;
  std::vector<std::string_view> names;
  std::size_t first = 0;

  std::optional<std::size_t> At(std::size_t open) const {
    const auto it = std::lower_bound(opens.begin(), opens.end(), open);
    if (it == opens.end() || *it != open) return std::nullopt;
    return first + static_cast<std::size_t>(it - opens.begin());
  }
};

struct FunctionKind {
  bool is_void = false;  // output discarded
  bool all = false;      // every candidate joined
};

class Walker {
 public:
  Walker(const Lexed& lexed, const std::vector<std::size_t>& match, std::size_t dictionary,
         TextEncoding encoding, const NameSet& names, const DataFlow& flow, const FunctionIds& ids,
         std::vector<Script>& out)
      : t_(lexed.tokens),
        literals_(lexed.literals),
        match_(match),
        dictionary_(dictionary),
        encoding_(encoding),
        names_(names),
        flow_(flow),
        ids_(ids),
        out_(out) {}

  void Run() {
    std::size_t i = 0;
    while (i < t_.size()) {
      FunctionKind kind;
      std::size_t body = 0;
      // Where a definition is not, none begins at the modifiers and line ends looked at either.
      const bool function = FunctionAt(i, kind, body);
      i = function ? Function(i, body, kind) : std::max(i + 1, body);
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

  std::size_t Function(std::size_t name, std::size_t open, FunctionKind kind) {
    kind_ = kind;
    function_ = ids_.At(open);
    pending_.clear();
    pending_names_.clear();
    pending_of_.clear();
    std::size_t i = open + 1;
    const std::size_t first = out_.size();
    std::vector<Build> rows = Block(i, 0, kind.all);

    if (!kind.is_void)
      for (Build& row : rows) Emit(std::move(row), OfOutput(t_[name].text));
    for (std::size_t k = 0; k < pending_.size(); ++k)
      Emit(std::move(pending_[k]), OfVariable(pending_names_[k]));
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

  // A text that reaches the baseware, as its use says; where the dictionary does not show its
  // use, as its shape says: a text that looks like data is left out, and one that holds no
  // documented tag either is a script in doubt.
  void Emit(Build build, Judged judged) {
    if (!build.has_text || judged.use == Use::kData) return;
    if (judged.use == Use::kScript) judged.doubt = {};
    if (judged.use == Use::kUnknown) {
      const LiteralShape shape = ShapeOf(build.text.bytes, encoding_);
      if (shape == LiteralShape::kData) return;
      if (shape == LiteralShape::kScript) judged.doubt = {};
    }
    out_.push_back(Script{dictionary_, std::move(build.text.bytes), std::move(build.text.origin),
                          judged.doubt});
  }

  // An event's output reaches the baseware; another function's value goes where its callers put
  // it, which may be data (a path or an address that it computes).
  static Judged OfOutput(std::string_view function) {
    if (function.starts_with("On")) return {};
    return {Use::kUnknown, kFunctionValue};
  }

  Judged OfVariable(std::string_view name) const {
    if (!function_) return {};
    return {flow_.OfVariable(*function_, name), kUnusedVariable};
  }

  Judged OfArgument(std::string_view callee, std::size_t n) const {
    if (!flow_.Defines(callee)) return {Use::kUnknown, kUndefinedFunction};
    return {flow_.OfArgument(callee, n), kUnusedArgument};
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
        // Under ": all" every statement is joined to the ones before it, but the branches of one
        // if (or the picks of a block) are alternatives: a group of their own.
        if (all && !groups.back().empty() && !ContinuesChoice(t)) groups.emplace_back();
        Statement(i, depth, groups.back());
      }
    }
    return all ? AllOutputs(std::move(groups)) : Outputs(std::move(groups));
  }

  // Under ": all" a group of alternatives stands between statements that are always there: the
  // r-th output takes the r-th alternative of each group (its last where it has fewer), so
  // that each is checked between the statements around it. With more than kMaxAllRows outputs
  // the groups' other statements are placeholders (Outputs), which keeps the work linear.
  std::vector<Build> AllOutputs(std::vector<std::vector<Build>> groups) const {
    static constexpr std::size_t kMaxAllRows = 16;
    std::erase_if(groups, [](const std::vector<Build>& g) { return g.empty(); });
    std::size_t count = 0;
    for (const auto& group : groups) count = std::max(count, group.size());
    if (count > kMaxAllRows) return Outputs(std::move(groups));
    std::vector<Build> rows(count == 0 ? 0 : count);
    for (std::size_t r = 0; r < count; ++r)
      for (const auto& group : groups) Append(rows[r], group[std::min(r, group.size() - 1)]);
    return rows;
  }

  static bool ContinuesChoice(const Token& t) {
    return t.kind == TokenKind::kWord && (t.text == "elseif" || t.text == "else");
  }

  static std::uint32_t FirstOrigin(const std::vector<Build>& group) {
    return group.front().text.origin.empty() ? 0 : group.front().text.origin.front();
  }

  // The outputs of a block's groups. Each pick of the r-th output takes the r-th candidate of
  // every group that has one, and one placeholder for each run of groups that have fewer: every
  // candidate is read once, so the work stays linear in the candidates.
  std::vector<Build> Outputs(std::vector<std::vector<Build>> groups) const {
    std::erase_if(groups, [](const std::vector<Build>& g) { return g.empty(); });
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

  std::size_t StatementEnd(std::size_t i) const { return StatementEndIn(t_, match_, i); }

  // A control statement's condition or labels are data.
  std::size_t SkipHeader(std::size_t i, bool across_ends) const {
    return HeaderEndIn(t_, match_, i, across_ends);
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
      if (IsConditionKeyword(w) || w == "for" || w == "foreach") {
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
      Build candidate = Expression(i, end, {});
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
    const std::string_view name = t_[lhs].text;
    const Judged judged = OfVariable(name);
    Build value = Expression(op + 1, end, judged);
    if (how == ",=") {
      Emit(std::move(value), judged);
      return;
    }
    if (how != "=" && how != ":=" && how != "+=") return;
    const auto it = pending_of_.find(name);
    if (how == "+=" && it != pending_of_.end()) {
      Append(pending_[it->second], std::move(value));
      return;
    }
    Build start;
    if (how == "+=") AppendPlaceholder(start, OriginOf(op));  // what the variable held before
    Append(start, std::move(value));
    if (it != pending_of_.end()) {
      Emit(std::move(pending_[it->second]), judged);
      pending_[it->second] = std::move(start);
    } else {
      pending_of_.emplace(name, pending_.size());
      pending_.push_back(std::move(start));
      pending_names_.push_back(name);
    }
  }

  // The text of the expression [begin, end): its literals joined across "+", with placeholders
  // for what code computes. Literals that are data (operands of comparisons and arithmetic,
  // arguments of data functions, indexes) are left out; other arguments and array elements are
  // texts of their own.
  Build Expression(std::size_t begin, std::size_t end, Judged judged) {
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
        Emit(Expression(from, comma, judged), judged);
        from = comma + 1;
      }
      AppendPlaceholder(b, OriginOf(begin));
      return b;
    }
    std::size_t from = begin;
    for (std::size_t k = begin; k <= end; k = k < end && IsOpening(t_[k]) ? match_[k] + 1 : k + 1) {
      if (k < end && !IsPunct(t_[k], "+")) continue;
      Piece(from, std::min(k, end), b, judged);
      from = k + 1;
    }
    return b;
  }

  void Piece(std::size_t begin, std::size_t end, Build& b, Judged judged) {
    if (begin >= end) return;
    const Token& first = t_[begin];
    if (end - begin == 1 && first.kind == TokenKind::kLiteral) {
      AppendLiteral(literals_[first.literal], b);
      return;
    }
    const bool nested = expression_depth_ < kMaxDepth;
    ++expression_depth_;
    if (nested && IsPunct(first, "(") && match_[begin] == end - 1) {
      Append(b, Expression(begin + 1, end - 1, judged));
    } else if (nested && IsIndexedList(begin, end)) {
      // ('...', '...')[_i]: one element is picked at run time, so each is a text of its own.
      Emit(Expression(begin + 1, match_[begin], judged), judged);
      AppendPlaceholder(b, OriginOf(begin));
    } else {
      if (nested && first.kind == TokenKind::kWord && end - begin >= 3 &&
          IsPunct(t_[begin + 1], "(") && match_[begin + 1] == end - 1 &&
          !IsDataFunction(first.text))
        Arguments(first.text, begin + 2, end - 1);
      AppendPlaceholder(b, OriginOf(begin));
    }
    --expression_depth_;
  }

  // The arguments of a call to callee in [begin, end), each a text of its own, judged by what
  // callee does with it.
  void Arguments(std::string_view callee, std::size_t begin, std::size_t end) {
    std::size_t n = 0, from = begin;
    for (std::size_t k = begin; k <= end; k = k < end && IsOpening(t_[k]) ? match_[k] + 1 : k + 1) {
      if (k < end && !IsPunct(t_[k], ",")) continue;
      const Judged judged = OfArgument(callee, n++);
      if (from < k) Emit(Expression(from, std::min(k, end), judged), judged);
      from = k + 1;
    }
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
  const std::vector<std::size_t>& match_;
  std::size_t dictionary_;
  TextEncoding encoding_;
  const NameSet& names_;
  const DataFlow& flow_;
  const FunctionIds& ids_;
  std::vector<Script>& out_;
  FunctionKind kind_;
  std::optional<std::size_t> function_;  // the data flow's id of the function read
  int expression_depth_ = 0;
  std::vector<Build> pending_;  // variables' texts so far, in the order of their first assignment
  std::vector<std::string_view> pending_names_;
  std::unordered_map<std::string_view, std::size_t> pending_of_;
};

// Every function of the dictionary, named to the data flow and read by it, as Walker::Run finds
// them.
FunctionIds ReadFunctions(const Lexed& lexed, const std::vector<std::size_t>& match,
                          std::size_t first, DataFlow& flow) {
  const std::vector<Token>& t = lexed.tokens;
  FunctionIds ids{{}, {}, first};
  for (std::size_t i = 0; i < t.size();) {
    FunctionKind kind;
    std::size_t body = 0;
    if (!Walker::FunctionAt(t, i, kind, body)) {
      i = std::max(i + 1, body);
      continue;
    }
    flow.Declare(t[i].text, first + ids.opens.size());
    ids.opens.push_back(body);
    ids.names.push_back(t[i].text);
    i = std::min(match[body], t.size()) + 1;
  }
  return ids;
}

// Every function name and every assigned variable of the dictionary into names (when given), and
// every function that it defines at its top level, in file order, into definitions (when given).
void CollectNames(const Lexed& lexed, std::size_t dictionary, NameSet* names,
                  std::vector<Definition>* definitions) {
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
    if (function && definitions != nullptr)
      definitions->push_back({std::string(t[i].text), dictionary, t[i].origin});
    if (names != nullptr && (function || (i + 1 < t.size() && IsAssignment(t[i + 1]))))
      names->Add(t[i].text);
  }
}

// The scripts of the dictionaries, and into definitions (when given) what they define.
std::vector<Script> ReadScriptsOf(std::span<const Dictionary> dictionaries,
                                  std::vector<Definition>* definitions) {
  std::vector<Macro> globals;
  std::vector<MappedText> texts;
  std::vector<Lexed> lexed;
  texts.reserve(dictionaries.size());
  NameSet names;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    const Dictionary& d = dictionaries[k];
    texts.push_back(Preprocess(d.bytes, d.path, d.encoding, globals));
    lexed.push_back(Lex(texts.back(), d.encoding));
    CollectNames(lexed.back(), k, &names, definitions);
  }
  if (definitions != nullptr) PlaceDefinitions(dictionaries, *definitions);
  DataFlow flow;
  std::vector<std::vector<std::size_t>> matches;
  std::vector<FunctionIds> ids;
  std::size_t functions = 0;
  for (const Lexed& l : lexed) {
    matches.push_back(MatchBrackets(l.tokens));
    ids.push_back(ReadFunctions(l, matches.back(), functions, flow));
    functions += ids.back().opens.size();
  }
  for (std::size_t k = 0; k < lexed.size(); ++k)
    for (std::size_t f = 0; f < ids[k].opens.size(); ++f)
      flow.Read(ids[k].first + f, ids[k].names[f], lexed[k].tokens, matches[k], ids[k].opens[f]);
  flow.Resolve();
  std::vector<Script> scripts;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    Walker(lexed[k], matches[k], k, dictionaries[k].encoding, names, flow, ids[k], scripts).Run();
  }
  return scripts;
}

}  // namespace

std::vector<Definition> FunctionDefinitions(std::span<const Dictionary> dictionaries) {
  std::vector<Macro> globals;
  std::vector<Definition> definitions;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    const MappedText text =
        Preprocess(dictionaries[k].bytes, dictionaries[k].path, dictionaries[k].encoding, globals);
    CollectNames(Lex(text, dictionaries[k].encoding), k, nullptr, &definitions);
  }
  PlaceDefinitions(dictionaries, definitions);
  return definitions;
}

std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries) {
  return ReadScriptsOf(dictionaries, nullptr);
}

Reading ReadDictionaries(std::span<const Dictionary> dictionaries) {
  Reading reading;
  reading.scripts = ReadScriptsOf(dictionaries, &reading.definitions);
  return reading;
}

}  // namespace ssp::dialects::yaya
