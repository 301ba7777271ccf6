// The scripts of Satori dictionaries. Each dictionary is read in two steps, each one forward
// pass: its physical lines become Satori's lines (comments dropped, φ and （ joins made,
// replace.txt applied), and the lines become units (＊ talks, ＠ word groups) whose lines make
// one script as Satori builds it.
#include <algorithm>
#include <string>

#include "satori.h"
#include "satori_text.h"
#include "text_encoding.h"

namespace ssp::dialects::satori {

namespace {

using Origin = std::uint32_t;
using ssp::language::RuleId;

constexpr std::size_t kNoClose = static_cast<std::size_t>(-1);

// Calls nested deeper than this inside the arguments of when and if are placeholders whose
// arguments are not read: a bound on the reader's recursion for hostile input.
constexpr int kMaxCallDepth = 32;

constexpr std::string_view kChoiceCommaMessage =
    "a \",\" in a choice's label ends the label there, and the rest becomes the choice's ID; "
    "leave it out of the label, or quote the label (\"...\")";
constexpr std::string_view kChoiceBracketMessage =
    "a \"]\" in a choice's label closes the \\q[...] that Satori makes of the line; leave it out "
    "of the label, or write \\]";
constexpr std::string_view kUnclosedMessage =
    "this （ is never closed: Satori joins every line after it to it and refuses the dictionary; "
    "close it with ）, or write φ（ for the character itself";

// A rewrite of replace.txt or replace_after.txt.
struct Rewrite {
  std::string from, to;
};

// The rewrites of the ghost, in the order Satori applies them, in each encoding.
struct Rewrites {
  std::vector<Rewrite> load[2];   // replace.txt, by TextEncoding
  std::vector<Rewrite> after[2];  // replace_after.txt
};

std::size_t Index(TextEncoding encoding) { return encoding == TextEncoding::kUtf8 ? 1 : 0; }

// The from<TAB>to lines of a rule file, sorted by from (as Satori applies them). A line without
// a tab, with an empty from, or with two tabs together (whose reading is not known) is left out.
std::vector<Rewrite> RewritesOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  std::vector<Rewrite> rules;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    std::string_view line = bytes.substr(from, end - from);
    from = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string_view::npos || line.substr(tab + 1).starts_with('\t'))
      continue;
    rules.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  std::stable_sort(rules.begin(), rules.end(),
                   [](const Rewrite& a, const Rewrite& b) { return a.from < b.from; });
  return rules;
}

// rules (in encoding from) added to both encodings' lists.
void AddRewrites(const std::vector<Rewrite>& rules, TextEncoding from,
                 std::vector<Rewrite> (&to)[2]) {
  Cp932Decoder decode(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false);
  for (const Rewrite& r : rules) {
    to[Index(from)].push_back(r);
    std::vector<EncodingProblem> unused;  // a character without a form cannot match there
    if (from == TextEncoding::kUtf8)
      to[0].push_back({Utf8ToCp932(r.from, unused), Utf8ToCp932(r.to, unused)});
    else
      to[1].push_back({decode(r.from), decode(r.to)});
  }
}

// text with every rule applied in order, each to the whole text that the ones before left, at
// the starts of characters; the bytes a rule puts in come from where its from-string stood.
MappedText Rewritten(MappedText text, const std::vector<Rewrite>& rules, TextEncoding encoding) {
  for (const Rewrite& r : rules) {
    if (text.bytes.find(r.from) == std::string::npos) continue;
    MappedText out;
    const std::string_view bytes = text.bytes;
    for (std::size_t i = 0; i < bytes.size();) {
      if (HasAt(bytes, i, r.from)) {
        // The last byte put in comes from the from-string's last character, so that a finding
        // on what the rule made covers the whole from-string.
        std::size_t last = i;
        while (last + CharAt(bytes, last, encoding) < i + r.from.size())
          last += CharAt(bytes, last, encoding);
        out.Append(r.to, text.origin[i]);
        if (!r.to.empty()) out.origin.back() = text.origin[last];
        i += r.from.size();
      } else {
        const std::size_t n = CharAt(bytes, i, encoding);
        out.AppendRange(text, i, i + n);
        i += n;
      }
    }
    text = std::move(out);
  }
  return text;
}

// One of Satori's lines: physical lines joined, without comments.
struct Line {
  MappedText text;
  Origin end = 0;             // where its (last physical) line ends: the line end, or the last byte
  std::uint32_t number = 1;   // of its first physical line
  bool comment_only = false;  // nothing but a comment: Satori drops it
};

// Length of the line end at i (LF or CR LF), else 0.
std::size_t LineEndAt(std::string_view file, std::size_t i) {
  if (file[i] == '\n') return 1;
  return file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n' ? 2 : 0;
}

// Where the line's last character starts in the dictionary (its end where it has none): what
// Satori puts in at the line's end stands there, so that a finding that runs to the end of the
// line ends with its text.
Origin LastCharacter(const Line& line, TextEncoding encoding) {
  const std::string_view text = line.text.bytes;
  if (text.empty()) return line.end;
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += CharAt(text, i, encoding)) last = i;
  return line.text.origin[last];
}

// The dictionary's lines as Satori joins them: a comment (＃) dropped to its line end, φ keeping
// the next character as it is (the φ stays for the next step), a φ at a line end joining the next
// line, and a line with a （ open joining the next one without its leading tabs. A （ open at the
// end of the file closes nothing: each such one is put in unclosed, and the file is read again
// with them as text (once: taking an opening that was never closed away changes no other pair).
std::vector<Line> JoinedLines(std::string_view file, TextEncoding encoding,
                              std::vector<Origin>& unclosed) {
  const Signs& s = SignsOf(encoding);
  const std::size_t begin = file.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  std::vector<Line> lines;
  std::vector<Origin> open;
  for (int attempt = 0; attempt < 2; ++attempt) {
    lines.clear();
    open.clear();
    std::size_t as_text = 0;  // the next of unclosed at or after i
    Line line;
    bool comment = false, content = false;
    std::uint32_t number = 1;
    const auto append = [&](std::size_t from, std::size_t to) {
      line.text.bytes.append(file, from, to - from);
      for (std::size_t k = from; k < to; ++k) line.text.origin.push_back(static_cast<Origin>(k));
      content = true;
    };
    const auto end_line = [&](std::size_t at) {
      line.end = static_cast<Origin>(at);
      line.comment_only = comment && !content;
      lines.push_back(std::move(line));
      line = Line{};
      line.number = number;
      comment = content = false;
    };
    line.number = number;
    for (std::size_t i = begin; i < file.size();) {
      if (const std::size_t le = LineEndAt(file, i)) {
        ++number;
        const std::size_t at = i;
        i += le;
        if (open.empty()) {
          end_line(at);
        } else {
          comment = false;
          while (i < file.size() && file[i] == '\t') ++i;
        }
        continue;
      }
      const std::size_t n = CharAt(file, i, encoding);
      if (comment) {
        i += n;
      } else if (HasAt(file, i, s.escape)) {
        const std::size_t j = i + s.escape.size();
        if (j >= file.size()) {
          i = j;
        } else if (const std::size_t le = LineEndAt(file, j)) {
          ++number;
          i = j + le;
        } else {
          append(i, j + CharAt(file, j, encoding));
          i = j + CharAt(file, j, encoding);
        }
      } else if (HasAt(file, i, s.comment)) {
        comment = true;
        i += n;
      } else {
        if (HasAt(file, i, s.open)) {
          while (as_text < unclosed.size() && unclosed[as_text] < i) ++as_text;
          if (as_text == unclosed.size() || unclosed[as_text] != i)
            open.push_back(static_cast<Origin>(i));
        } else if (HasAt(file, i, s.close) && !open.empty()) {
          open.pop_back();
        }
        append(i, i + n);
        i += n;
      }
    }
    if (content || comment) end_line(file.size() - 1);
    if (open.empty()) break;
    unclosed = open;
  }
  return lines;
}

// Where each （ of a line closes (kNoClose where nothing does), in the order of the openings.
struct Pair {
  std::size_t open, close;
};
std::vector<Pair> PairsIn(std::string_view text, const Signs& s, TextEncoding encoding) {
  std::vector<Pair> pairs;
  std::vector<std::size_t> open;  // indexes into pairs
  for (std::size_t i = 0; i < text.size();) {
    if (HasAt(text, i, s.escape)) {
      i += s.escape.size();
      if (i < text.size()) i += CharAt(text, i, encoding);
      continue;
    }
    if (HasAt(text, i, s.open)) {
      open.push_back(pairs.size());
      pairs.push_back({i, kNoClose});
    } else if (HasAt(text, i, s.close) && !open.empty()) {
      pairs[open.back()].close = i;
      open.pop_back();
    }
    i += CharAt(text, i, encoding);
  }
  return pairs;
}

// The value of （content） as a face: an optional minus and digits, half- or full-width, as
// ASCII; "" when content is no number.
std::string FaceOf(std::string_view content, const Signs& s) {
  std::string number;
  std::size_t i = 0;
  if (content.starts_with('-')) {
    i = 1;
  } else if (content.starts_with(s.minus)) {
    i = s.minus.size();
  }
  if (i != 0) number.push_back('-');
  if (i == content.size()) return "";
  while (i < content.size()) {
    std::size_t n = 0;
    const int d = DigitAt(content, i, s, n);
    if (d < 0) return "";
    number.push_back(static_cast<char>('0' + d));
    i += n;
  }
  return number;
}

// Reads one dictionary's units into scripts and names.
class Reader {
 public:
  Reader(const Dictionary& dictionary, std::size_t index, const Rewrites& rewrites,
         std::vector<Script>& scripts, std::vector<Name>& names)
      : file_(dictionary.bytes),
        encoding_(dictionary.encoding),
        s_(SignsOf(encoding_)),
        placeholder_(PlaceholderIn(encoding_)),
        index_(index),
        load_(rewrites.load[Index(encoding_)]),
        after_(rewrites.after[Index(encoding_)]),
        scripts_(scripts),
        names_(names) {}

  void Read() {
    std::vector<Origin> unclosed;
    std::vector<Line> lines = JoinedLines(file_, encoding_, unclosed);
    // The remarks on every （ never closed, in one script of a placeholder for each.
    if (!unclosed.empty()) {
      Script script{index_, {}, {}};
      for (const Origin at : unclosed) {
        script.remarks.push_back(
            {script.text.size(), placeholder_.size(), RuleId::kUnclosedCall, kUnclosedMessage});
        script.text += placeholder_;
        script.origin.insert(script.origin.end(), placeholder_.size(), at);
      }
      scripts_.push_back(std::move(script));
    }
    for (Line& line : lines)
      if (!load_.empty()) line.text = Rewritten(std::move(line.text), load_, encoding_);
    // Lines before the first unit are a comment.
    std::size_t i = 0;
    while (i < lines.size() && !IsUnitStart(lines[i])) ++i;
    while (i < lines.size()) {
      std::size_t end = i + 1;
      while (end < lines.size() && !IsUnitStart(lines[end])) ++end;
      Unit(std::span<const Line>(lines).subspan(i, end - i));
      i = end;
    }
  }

 private:
  bool IsUnitStart(const Line& line) const {
    return line.text.bytes.starts_with(s_.talk) || line.text.bytes.starts_with(s_.word);
  }

  // The name after the sign of a unit's or jump's line: up to a tab, the rest being a condition.
  std::string_view NameAfter(const Line& line, std::size_t sign) const {
    const std::string_view rest = std::string_view(line.text.bytes).substr(sign);
    return rest.substr(0, rest.find('\t'));
  }

  void AddName(Name::Kind kind, std::string_view name, const Line& line) {
    names_.push_back({kind, std::string(name), index_,
                      line.text.origin.empty() ? line.end : line.text.origin.front(), line.number});
  }

  void Unit(std::span<const Line> unit) {
    const Line& head = unit.front();
    const bool talk = head.text.bytes.starts_with(s_.talk);
    AddName(talk ? Name::Kind::kTalk : Name::Kind::kWordGroup,
            NameAfter(head, (talk ? s_.talk : s_.word).size()), head);
    std::span<const Line> body = unit.subspan(1);
    while (!body.empty() && body.back().text.bytes.empty()) body = body.first(body.size() - 1);
    if (talk) {
      Talk(body);
      return;
    }
    for (const Line& word : body) {
      if (word.text.bytes.empty()) continue;
      MappedText out;
      Dialogue(word.text, PairsIn(word.text.bytes, s_, encoding_), 0, word.text.bytes.size(), out,
               false, 0);
      Finish(std::move(out), {});
    }
  }

  // A talk's lines as one script: dialogue with speakers and faces, choices as \q[...], a \n at
  // every line end; assignments, jumps and the other ghost's line give no text.
  void Talk(std::span<const Line> body) {
    MappedText out;
    std::vector<ScriptRemark> remarks;
    speaker_ = 1;  // the partner speaks first, until a ： selects \0
    for (std::size_t k = 0; k < body.size(); ++k) {
      const Line& line = body[k];
      const std::string_view text = line.text.bytes;
      if (line.comment_only || text.starts_with(s_.assign)) continue;
      if (text.starts_with(s_.jump) || text.starts_with(s_.jump_talk) ||
          text.starts_with(s_.jump_tag)) {
        if (text.starts_with(s_.jump))
          AddName(Name::Kind::kJump, NameAfter(line, s_.jump.size()), line);
        continue;
      }
      if (k == 0 && text.starts_with(s_.other)) continue;
      const std::vector<Pair> pairs = PairsIn(text, s_, encoding_);
      if (text.starts_with(s_.choice))
        Choice(line, pairs, out, remarks);
      else
        Dialogue(line.text, pairs, 0, text.size(), out, true, 0);
      out.Append("\\n", LastCharacter(line, encoding_));
    }
    Finish(std::move(out), std::move(remarks));
  }

  // The first of pairs that opens at or after at.
  static std::size_t PairFrom(const std::vector<Pair>& pairs, std::size_t at) {
    return static_cast<std::size_t>(
        std::lower_bound(pairs.begin(), pairs.end(), at,
                         [](const Pair& p, std::size_t x) { return p.open < x; }) -
        pairs.begin());
  }

  // line[begin, end) as Satori outputs it: φ escapes taken, ： switching speakers (when
  // speakers), （N） a face, other （…） a value computed at run time.
  void Dialogue(const MappedText& line, const std::vector<Pair>& pairs, std::size_t begin,
                std::size_t end, MappedText& out, bool speakers, int depth) {
    const std::string_view text = line.bytes;
    std::size_t next = PairFrom(pairs, begin);
    for (std::size_t i = begin; i < end;) {
      if (HasAt(text, i, s_.escape)) {
        i += s_.escape.size();
        if (i < end) {
          const std::size_t n = CharAt(text, i, encoding_);
          out.AppendRange(line, i, std::min(i + n, end));
          i += n;
        }
        continue;
      }
      if (speakers && HasAt(text, i, s_.speaker)) {
        speaker_ = speaker_ == 1 ? 0 : 1;
        out.Append(speaker_ == 0 ? "\\0" : "\\1", line.origin[i]);
        i += s_.speaker.size();
        continue;
      }
      if (HasAt(text, i, s_.open)) {
        while (next < pairs.size() && pairs[next].open < i) ++next;
        if (next < pairs.size() && pairs[next].open == i && pairs[next].close < end) {
          const std::size_t close = pairs[next].close;
          Call(line, pairs, i, close, out, depth);
          i = close + s_.close.size();
          continue;
        }
      }
      const std::size_t n = CharAt(text, i, encoding_);
      out.AppendRange(line, i, std::min(i + n, end));
      i += n;
    }
  }

  // Length of the argument separator at i (",", "、", "､", "，" or byte 1), else 0.
  std::size_t SeparatorAt(std::string_view text, std::size_t i) const {
    if (text[i] == ',' || text[i] == '\x01') return 1;
    for (const std::string_view sep : {s_.comma, s_.wide_comma, s_.half_comma})
      if (HasAt(text, i, sep)) return sep.size();
    return 0;
  }

  // （…） at [open, close]: a face as \s[N], a placeholder for any other value; the text
  // arguments of when and if are read as scripts of their own.
  void Call(const MappedText& line, const std::vector<Pair>& pairs, std::size_t open,
            std::size_t close, MappedText& out, int depth) {
    const std::string_view text = line.bytes;
    const std::size_t begin = open + s_.open.size();
    const std::string face = FaceOf(text.substr(begin, close - begin), s_);
    if (!face.empty()) {
      out.Append("\\s[", line.origin[open]);
      out.Append(face, line.origin[begin]);
      out.Append("]", line.origin[close]);
      return;
    }
    out.Append(placeholder_, line.origin[open]);
    if (depth >= kMaxCallDepth) return;
    // The arguments, split by the first kind of separator met outside nested calls.
    std::vector<std::size_t> cuts = {begin};
    std::string_view separator;
    std::size_t next = PairFrom(pairs, begin);
    for (std::size_t i = begin; i < close;) {
      if (HasAt(text, i, s_.escape)) {
        i += s_.escape.size();
        if (i < close) i += CharAt(text, i, encoding_);
        continue;
      }
      if (HasAt(text, i, s_.open)) {
        while (next < pairs.size() && pairs[next].open < i) ++next;
        if (next < pairs.size() && pairs[next].open == i && pairs[next].close < close) {
          i = pairs[next].close + s_.close.size();
          continue;
        }
      }
      const std::size_t n = SeparatorAt(text, i);
      if (n != 0 && (separator.empty() || HasAt(text, i, separator))) {
        if (separator.empty()) separator = text.substr(i, n);
        cuts.push_back(i);
        i += n;
        continue;
      }
      i += CharAt(text, i, encoding_);
    }
    cuts.push_back(close);
    const std::string_view name = text.substr(begin, cuts[1] - begin);
    if (name != "when" && name != "if") return;
    // (when,condition,text[,text]): the condition is an expression, the rest is dialogue.
    for (std::size_t a = 2; a + 1 < cuts.size(); ++a) {
      const std::size_t from = cuts[a] + separator.size();
      MappedText argument;
      Dialogue(line, pairs, from, cuts[a + 1], argument, false, depth + 1);
      Finish(std::move(argument), {});
    }
  }

  // ＿label<TAB>ID<TAB>argument... as \q[label,ID,argument...]; the label is the ID where there
  // is none. A "," or "]" in the label is a remark, and a placeholder in the script, so that the
  // checker does not read the broken tag once more.
  void Choice(const Line& line, const std::vector<Pair>& pairs, MappedText& out,
              std::vector<ScriptRemark>& remarks) {
    const std::string_view text = line.text.bytes;
    std::vector<std::size_t> tabs = {s_.choice.size()};
    std::size_t next = 0;
    for (std::size_t i = s_.choice.size(); i < text.size();) {
      if (HasAt(text, i, s_.escape)) {
        i += s_.escape.size();
        if (i < text.size()) i += CharAt(text, i, encoding_);
        continue;
      }
      if (HasAt(text, i, s_.open)) {
        while (next < pairs.size() && pairs[next].open < i) ++next;
        if (next < pairs.size() && pairs[next].open == i && pairs[next].close != kNoClose) {
          i = pairs[next].close + s_.close.size();
          continue;
        }
      }
      if (text[i] == '\t') tabs.push_back(i + 1);
      i += CharAt(text, i, encoding_);
    }
    tabs.push_back(text.size() + 1);
    const Origin start = line.text.origin.front();
    out.Append("\\q[", start);
    MappedText label;
    Dialogue(line.text, pairs, tabs[0], tabs[1] - 1, label, false, 0);
    const std::size_t label_at = out.bytes.size();
    const MappedText shown = LabelChecked(std::move(label), label_at, remarks);
    out.AppendRange(shown, 0, shown.bytes.size());
    const Origin last = LastCharacter(line, encoding_);
    out.Append(",", tabs.size() > 2 ? line.text.origin[tabs[1] - 1] : last);
    if (tabs.size() == 2) {
      out.AppendRange(shown, 0, shown.bytes.size());
      AddName(Name::Kind::kChoice, text.substr(tabs[0], tabs[1] - 1 - tabs[0]), line);
    }
    for (std::size_t f = 1; f + 1 < tabs.size(); ++f) {
      if (f > 1) out.Append(",", line.text.origin[tabs[f] - 1]);
      Dialogue(line.text, pairs, tabs[f], tabs[f + 1] - 1, out, false, 0);
      if (f == 1) AddName(Name::Kind::kChoice, text.substr(tabs[1], tabs[2] - 1 - tabs[1]), line);
    }
    out.Append("]", last);
  }

  // label with each "," and "]" that would end it a placeholder, and a remark for each, at its
  // place in the script (label_at onwards). A "\" keeps the character after it, and a label in
  // quotes may hold both.
  MappedText LabelChecked(MappedText label, std::size_t label_at,
                          std::vector<ScriptRemark>& remarks) const {
    const std::string_view text = label.bytes;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return label;
    MappedText out;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = CharAt(text, i, encoding_);
      if (text[i] == '\\' && i + 1 < text.size()) {
        const std::size_t m = 1 + CharAt(text, i + 1, encoding_);
        out.AppendRange(label, i, i + m);
        i += m;
        continue;
      }
      if (text[i] == ',' || text[i] == ']') {
        remarks.push_back({label_at + out.bytes.size(), placeholder_.size(), RuleId::kChoiceLabel,
                           text[i] == ',' ? kChoiceCommaMessage : kChoiceBracketMessage});
        out.Append(placeholder_, label.origin[i]);
      } else {
        out.AppendRange(label, i, i + n);
      }
      i += n;
    }
    return out;
  }

  // A finished script: replace_after.txt applied (the remarks moved with the placeholders they
  // stand on), kept when it has text.
  void Finish(MappedText text, std::vector<ScriptRemark> remarks) {
    if (!after_.empty()) {
      std::vector<Origin> marked;
      for (const ScriptRemark& r : remarks) marked.push_back(text.origin[r.offset]);
      text = Rewritten(std::move(text), after_, encoding_);
      // The rewrites keep the order of the bytes they leave, so each remark's placeholder is
      // found after the one before.
      std::size_t at = 0, kept = 0;
      for (std::size_t r = 0; r < remarks.size(); ++r) {
        while (at < text.bytes.size() &&
               !(text.origin[at] == marked[r] && HasAt(text.bytes, at, placeholder_)))
          ++at;
        if (at == text.bytes.size()) break;
        remarks[kept] = remarks[r];
        remarks[kept++].offset = at;
        at += placeholder_.size();
      }
      remarks.resize(kept);
    }
    if (text.bytes.empty()) return;
    scripts_.push_back(
        {index_, std::move(text.bytes), std::move(text.origin), {}, {}, std::move(remarks)});
  }

  std::string_view file_;
  TextEncoding encoding_;
  const Signs& s_;
  std::string_view placeholder_;
  std::size_t index_;
  const std::vector<Rewrite>& load_;
  const std::vector<Rewrite>& after_;
  std::vector<Script>& scripts_;
  std::vector<Name>& names_;
  int speaker_ = 1;
};

// The rewrites of the rule files among dictionaries.
Rewrites RewritesIn(std::span<const Dictionary> dictionaries) {
  Rewrites rewrites;
  for (const Dictionary& d : dictionaries) {
    if (IsReplaceFile(d.path)) AddRewrites(RewritesOf(d.bytes), d.encoding, rewrites.load);
    if (IsReplaceAfterFile(d.path)) AddRewrites(RewritesOf(d.bytes), d.encoding, rewrites.after);
  }
  return rewrites;
}

void ReadAll(std::span<const Dictionary> dictionaries, std::vector<Script>& scripts,
             std::vector<Name>& names) {
  const Rewrites rewrites = RewritesIn(dictionaries);
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    if (IsReplaceFile(dictionaries[k].path) || IsReplaceAfterFile(dictionaries[k].path)) continue;
    Reader(dictionaries[k], k, rewrites, scripts, names).Read();
  }
}

}  // namespace

std::vector<Script> ReadScripts(std::span<const Dictionary> dictionaries) {
  std::vector<Script> scripts;
  std::vector<Name> names;
  ReadAll(dictionaries, scripts, names);
  return scripts;
}

std::vector<Name> NamesIn(std::span<const Dictionary> dictionaries) {
  std::vector<Script> scripts;
  std::vector<Name> names;
  ReadAll(dictionaries, scripts, names);
  return names;
}

}  // namespace ssp::dialects::satori
