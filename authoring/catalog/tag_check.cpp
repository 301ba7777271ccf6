// The check of a written tag against its catalog forms: read the name, its digits and brackets
// once, then try every form of the name on the fields and report the failure of the form that
// got furthest. Where no form takes what is written but nothing is certainly wrong (a command the
// catalog does not know and no known one is near), nothing is reported.
#include <algorithm>

#include "catalog_data.h"
#include "code_pages.h"
#include "lines.h"
#include "tag_catalog.h"

namespace ssp::catalog {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsAlnum(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes of the character at i: a code page 932 lead byte takes the byte after it, a valid
// UTF-8 sequence is whole (a stray byte is one). A name or a finding never ends inside a
// character, and no step takes an ASCII byte for part of one.
std::size_t CharLength(std::string_view text, std::size_t i, Encoding encoding) {
  return encoding == Encoding::kCp932 ? language::Cp932CharLength(text, i)
                                      : language::Utf8CharLength(text, i);
}

using language::IsLineEnd;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The longest catalog name at the start of text, or empty. Names are sorted, so those that share
// text's first two bytes lie side by side; every name is at least that long.
std::string_view KnownNameAt(std::string_view text) {
  if (text.size() < 2) return {};
  const std::string_view head = text.substr(0, 2);
  const auto first = std::lower_bound(
      detail::kTags.begin(), detail::kTags.end(), head,
      [](std::string_view name, std::string_view h) { return name.substr(0, 2) < h; });
  const auto last = std::upper_bound(
      first, detail::kTags.end(), head,
      [](std::string_view h, std::string_view name) { return h < name.substr(0, 2); });
  std::string_view best;
  for (auto it = first; it != last; ++it) {
    if (it->size() > best.size() && text.starts_with(*it)) best = *it;
  }
  return best;
}

// The forms and wrong forms of one tag.
std::span<const Form> MistakesOf(std::string_view tag) {
  const auto first = std::find_if(detail::kMistakes.begin(), detail::kMistakes.end(),
                                  [tag](const Form& f) { return f.tag == tag; });
  const auto last =
      std::find_if(first, detail::kMistakes.end(), [tag](const Form& f) { return f.tag != tag; });
  return {first, last};
}

struct Span {
  std::size_t begin = 0, end = 0;
};

struct WrittenBracket {
  std::size_t open = 0;   // the "["
  std::size_t close = 0;  // the "]", or the line end or text end where it is not closed
  bool closed = false;
  std::vector<Span> fields;
};

// A tag as written: its name, the digits after it and its brackets, in offsets into the text.
struct Written {
  std::string_view text;
  Encoding encoding = Encoding::kCp932;
  std::string_view name;
  bool known = false;
  std::span<const Form> forms;  // the forms of the name, as Lookup gives them
  Span digits;
  std::vector<WrittenBracket> brackets;
  std::size_t end = 0;

  std::string_view At(Span s) const { return text.substr(s.begin, s.end - s.begin); }
  bool HasDigits() const { return digits.end > digits.begin; }
};

// Reads one bracket from text[open], which is "[": its fields at unescaped commas (a field that
// begins with a double quote runs to the next double quote), up to the unescaped "]" or the line
// end.
WrittenBracket ReadBracket(std::string_view text, std::size_t open, Encoding encoding) {
  WrittenBracket b;
  b.open = open;
  std::size_t i = open + 1;
  std::size_t field = i;
  bool quoted = false;
  while (i < text.size() && !IsLineEnd(text[i])) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && !IsLineEnd(text[i + 1])) {
      i += 1 + CharLength(text, i + 1, encoding);
      continue;
    }
    if (c == '"' && (quoted || i == field)) {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      b.fields.push_back({field, i});
      field = i + 1;
    } else if (!quoted && c == ']') {
      break;
    }
    i += CharLength(text, i, encoding);
  }
  if (quoted && (i >= text.size() || IsLineEnd(text[i]))) {
    // A quote left open does not hide the "]": read the bracket again without quotes.
    b.fields.clear();
    field = open + 1;
    for (i = open + 1; i < text.size() && !IsLineEnd(text[i]) && text[i] != ']';) {
      if (text[i] == '\\' && i + 1 < text.size() && !IsLineEnd(text[i + 1])) {
        i += 1 + CharLength(text, i + 1, encoding);
        continue;
      }
      if (text[i] == ',') {
        b.fields.push_back({field, i});
        field = i + 1;
      }
      i += CharLength(text, i, encoding);
    }
  }
  b.fields.push_back({field, std::min(i, text.size())});
  b.close = std::min(i, text.size());
  b.closed = i < text.size() && text[i] == ']';
  return b;
}

Written Read(std::string_view text, Encoding encoding) {
  Written w;
  w.text = text;
  w.encoding = encoding;
  if (text.empty() || (text[0] != '\\' && text[0] != '%')) return w;
  w.name = KnownNameAt(text);
  w.known = !w.name.empty();
  if (!w.known) {
    std::size_t i = 1;
    if (text[0] == '\\') {
      while (i < text.size() && i < 3 && text[i] == '_') ++i;
      if (i < text.size()) i += CharLength(text, i, encoding);
    } else {
      while (i < text.size() &&
             (IsAlnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '?')) {
        ++i;
      }
    }
    w.name = text.substr(0, std::min(i, text.size()));
    w.end = w.name.size();
    return w;
  }
  std::size_t i = w.name.size();
  // The digits after the name: a run where a form reads a number there, else one digit.
  w.forms = Lookup(w.name);
  const std::span<const Form> forms = w.forms;
  bool one_digit = false, run = false;
  for (const Form& f : forms) {
    if (f.attached == nullptr) continue;
    (f.attached->shape->kind == ShapeKind::kNumber ? run : one_digit) = true;
  }
  w.digits = {i, i};
  while ((run || one_digit) && i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
    ++i;
    if (!run) break;
  }
  w.digits.end = i;
  // As many brackets as the forms (and wrong forms) with the same digits take.
  std::size_t reach = 0;
  const auto widen = [&](std::span<const Form> list) {
    for (const Form& f : list) {
      if ((f.attached != nullptr) == w.HasDigits()) reach = std::max(reach, f.brackets.size());
    }
  };
  widen(forms);
  widen(MistakesOf(w.name));
  while (w.brackets.size() < reach && i < text.size() && text[i] == '[') {
    w.brackets.push_back(ReadBracket(text, i, encoding));
    const WrittenBracket& b = w.brackets.back();
    i = b.closed ? b.close + 1 : b.close;
    if (!b.closed) break;
  }
  w.end = i;
  return w;
}

// How a form fails on what is written, in the order a report prefers them.
enum class Failure : std::uint8_t {
  kNone,
  kLiteralTypo,  // a literal word of the form is a small typo away
  kWordTypo,     // a word of the shape's list is a small typo away
  kEmpty,        // a parameter that must hold something is empty
  kNotNumber,    // a number is written as something else
  kMissing,      // a field the form needs is not written
  kLiteralFar,   // a literal word differs and none is near: maybe a newer word, not reported
};

struct Outcome {
  Failure failure = Failure::kNone;
  std::size_t score = 0;    // fields that matched before the failure
  std::size_t bracket = 0;  // where it failed
  std::size_t field = 0;
  const Field* expected = nullptr;
  std::optional<std::string_view> suggestion;
};

bool LooksLikeNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(static_cast<unsigned char>(s[i]))) {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Whether a value is written in plain ASCII letters, digits, signs and points: only then is it
// certainly not a number. Anything else may be filled in before the baseware reads it.
bool IsPlain(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return IsAlnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

Failure CheckValue(const Field& field, std::string_view value, Outcome& out) {
  if (field.shape == nullptr) {
    if (detail::EqualsIgnoringCase(field.text, value)) return Failure::kNone;
    return Failure::kLiteralFar;
  }
  const std::string_view v = Trim(value);
  switch (field.shape->kind) {
    case ShapeKind::kText:
      return Failure::kNone;
    case ShapeKind::kScript:
      return value.starts_with("script:") ? Failure::kNone : Failure::kLiteralFar;
    case ShapeKind::kId:
    case ShapeKind::kFile:
      return v.empty() ? Failure::kEmpty : Failure::kNone;
    case ShapeKind::kDigit:
    case ShapeKind::kNumber:
      if (v.empty()) return Failure::kEmpty;
      return !IsPlain(v) || LooksLikeNumber(v) ? Failure::kNone : Failure::kNotNumber;
    case ShapeKind::kWords:
      if (v.empty()) return Failure::kEmpty;
      for (std::string_view word : field.shape->words) {
        if (detail::EqualsIgnoringCase(word, v)) return Failure::kNone;
      }
      out.suggestion = SuggestWord(v, field.shape->words);
      return out.suggestion ? Failure::kWordTypo : Failure::kNone;
  }
  return Failure::kNone;
}

// Whether a field left out of a form is certainly missing: a literal word, or a parameter that
// must hold something.
bool Needed(const Field& field) {
  return !field.repeats && (field.shape == nullptr || field.shape->kind != ShapeKind::kText);
}

bool SameStructure(const Form& form, const Written& w) {
  return (form.attached != nullptr) == w.HasDigits() && form.brackets.size() == w.brackets.size();
}

Outcome Evaluate(const Form& form, const Written& w) {
  Outcome out;
  for (std::size_t b = 0; b < form.brackets.size(); ++b) {
    const std::span<const Field> fields = form.brackets[b].fields;
    const std::vector<Span>& written = w.brackets[b].fields;
    const std::size_t count = std::max(fields.size(), written.size());
    for (std::size_t i = 0; i < count; ++i) {
      const Field* field = i < fields.size()                          ? &fields[i]
                           : !fields.empty() && fields.back().repeats ? &fields.back()
                                                                      : nullptr;
      if (field == nullptr) break;  // fields after the form's last are ignored
      out.bracket = b;
      out.field = i;
      out.expected = field;
      if (i >= written.size()) {
        if (Needed(*field)) {
          out.failure = Failure::kMissing;
          return out;
        }
        continue;
      }
      out.failure = CheckValue(*field, w.At(written[i]), out);
      if (out.failure != Failure::kNone) return out;
      ++out.score;
    }
  }
  out.failure = Failure::kNone;
  return out;
}

std::string WithArticle(std::string_view noun) {
  const char c = noun.empty() ? 'x' : noun[0];
  const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

// A form as messages show it: labels without angle brackets, "\s0–\s9" for one digit.
std::string Display(const Form& form) {
  std::string out(form.tag);
  if (form.attached != nullptr) {
    if (form.attached->shape->kind == ShapeKind::kNumber) {
      out += "0";
    } else {
      out += "0\xE2\x80\x93";  // an en dash
      out += form.tag;
      out += "9";
    }
  }
  for (const Bracket& bracket : form.brackets) {
    out += '[';
    for (std::size_t i = 0; i < bracket.fields.size(); ++i) {
      if (i > 0) out += ',';
      out += bracket.fields[i].text;
      if (bracket.fields[i].repeats) out += "...";
    }
    out += ']';
  }
  return out;
}

// The tag and the leading words of the form: "\![raise]", "\f[bold]", or the tag alone.
std::string Where(const Form& form) {
  std::string out(form.tag);
  if (form.leading_words == 0) return out;
  out += '[';
  for (std::size_t i = 0; i < form.leading_words; ++i) {
    if (i > 0) out += ',';
    out += form.brackets[0].fields[i].text;
  }
  return out + "]";
}

// The tag as written up to and including field `last` of the first bracket: "\![quicksession …]".
std::string WrittenUpTo(const Written& w, std::size_t bracket, std::size_t last) {
  std::string out(w.name);
  const WrittenBracket& b = w.brackets[bracket];
  out += '[';
  for (std::size_t i = 0; i <= last && i < b.fields.size(); ++i) {
    if (i > 0) out += ',';
    out += w.At(b.fields[i]);
  }
  const bool more = last + 1 < b.fields.size() || bracket + 1 < w.brackets.size();
  return out + (more ? " \xE2\x80\xA6]" : "]");
}

// What messages call the word at field `field` of the first bracket.
std::string_view KeywordNoun(const Written& w, std::size_t field) {
  std::string path(w.name);
  if (field > 0) {
    path += '[';
    for (std::size_t i = 0; i < field; ++i) {
      if (i > 0) path += ',';
      path += w.At(w.brackets[0].fields[i]);
    }
  }
  for (const detail::WordList& k : detail::kKeywords) {
    if (detail::EqualsIgnoringCase(k.path, path)) return k.noun;
  }
  return "word";
}

// The first place in the bracket's content, outside file names and scripts, where an unescaped
// backslash begins a catalog tag name; the name there.
std::optional<std::pair<std::size_t, std::string_view>> TagStartIn(const Written& w, Span field,
                                                                   Encoding encoding) {
  for (std::size_t i = field.begin; i < field.end;) {
    if (w.text[i] == '\\' && i + 1 < field.end) {
      const std::string_view name = KnownNameAt(w.text.substr(i, field.end - i));
      if (!name.empty()) return std::pair{i, name};
      i += 1 + CharLength(w.text, i + 1, encoding);
      continue;
    }
    i += CharLength(w.text, i, encoding);
  }
  return std::nullopt;
}

Problem MakeProblem(std::size_t offset, std::size_t length, Severity severity, ProblemKind kind,
                    std::string message) {
  Problem p{};
  p.offset = offset;
  p.length = length;
  p.severity = severity;
  p.kind = kind;
  p.message = std::move(message);
  return p;
}

// A problem of shape: no form takes what is written there.
Problem Error(std::size_t offset, std::size_t length, std::string message,
              ProblemKind kind = ProblemKind::kShape) {
  return MakeProblem(offset, length, Severity::kError, kind, std::move(message));
}

// A problem where what is written may be meant, but most likely is a slip.
Problem Slip(std::size_t offset, std::size_t length, std::string message,
             ProblemKind kind = ProblemKind::kSlip) {
  return MakeProblem(offset, length, Severity::kWarning, kind, std::move(message));
}

// The report for a known tag that no form of its own digits and bracket count takes.
std::optional<Problem> NoFormFits(const Written& w, std::span<const Form> forms) {
  for (const Form& mistake : MistakesOf(w.name)) {
    if (!SameStructure(mistake, w)) continue;
    std::string message(mistake.summary);
    const std::size_t at = message.find("{1}");
    if (at != std::string::npos) {
      const std::string_view first = w.brackets.empty() || w.brackets[0].fields.empty()
                                         ? std::string_view()
                                         : w.At(w.brackets[0].fields[0]);
      message.replace(at, 3, first);
    }
    return Error(0, w.end, std::move(message));
  }
  // Written with fewer brackets (or without the digits) than every form: say what it needs.
  std::vector<std::string> shown;
  std::string_view noun;
  bool brackets = false;
  for (const Form& f : forms) {
    if (f.brackets.size() < w.brackets.size()) continue;
    if (f.brackets.size() == w.brackets.size() && (f.attached != nullptr) == w.HasDigits()) {
      continue;
    }
    const Field* first = f.attached != nullptr ? f.attached
                         : !f.brackets.empty() && !f.brackets[0].fields.empty()
                             ? &f.brackets[0].fields[0]
                             : nullptr;
    if (first == nullptr) continue;
    if (noun.empty()) {
      noun = first->shape != nullptr ? first->shape->noun : KeywordNoun(w, 0);
      brackets = first->shape == nullptr;
    }
    std::string d = Display(f);
    if (std::find(shown.begin(), shown.end(), d) == shown.end()) shown.push_back(std::move(d));
  }
  if (shown.empty()) return std::nullopt;
  std::string message = std::string(w.name) + " needs " + WithArticle(noun);
  // The finding stands on the tag's name, which is what was written short.
  if (brackets) return Error(0, w.name.size(), message + " in brackets");
  message += ": ";
  const std::size_t listed = std::min<std::size_t>(shown.size(), 3);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) message += i + 1 == listed && shown.size() <= 3 ? " or " : ", ";
    message += shown[i];
  }
  if (shown.size() > 3) message += ", \xE2\x80\xA6";
  return Error(0, w.name.size(), std::move(message));
}

// A full-width problem at offset of w: the character typed, where, and what to write.
Problem FullWidth(const Written& w, std::size_t offset, FullWidthAscii sign,
                  std::string_view where) {
  return Slip(offset, sign.length,
              FullWidthName(sign.ascii) + " " + std::string(where) + std::string(w.name) +
                  "[...]; write " + std::string(1, sign.ascii),
              ProblemKind::kFullWidth);
}

// A full-width comma in a bracket that lacks a field: the comma that was meant to part them.
std::optional<Problem> FullWidthCommaIn(const Written& w, std::size_t bracket) {
  const WrittenBracket& b = w.brackets[bracket];
  for (std::size_t i = b.open + 1; i < b.close;) {
    const auto sign = FullWidthAsciiAt(w.text, i, w.encoding);
    if (sign && sign->ascii == ',') return FullWidth(w, i, *sign, "in ");
    i += CharLength(w.text, i, w.encoding);
  }
  return std::nullopt;
}

// Whether a shape holds a number: a number or digit, or an ID whose sample is one (a surface, a
// character, a balloon, an animation).
bool HoldsNumber(const Shape& shape) {
  if (shape.kind == ShapeKind::kNumber || shape.kind == ShapeKind::kDigit) return true;
  return shape.kind == ShapeKind::kId && !shape.sample.empty() &&
         std::all_of(shape.sample.begin(), shape.sample.end(),
                     [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
}

// The first full-width digit of a field that holds a number in form, where the field is a
// number once its full-width digits are ASCII (\s[５], \_w[５００]).
std::optional<Problem> FullWidthDigitIn(const Written& w, const Form& form) {
  for (std::size_t b = 0; b < w.brackets.size() && b < form.brackets.size(); ++b) {
    const std::span<const Field> fields = form.brackets[b].fields;
    for (std::size_t i = 0; i < w.brackets[b].fields.size() && i < fields.size(); ++i) {
      if (fields[i].shape == nullptr || !HoldsNumber(*fields[i].shape)) continue;
      const Span field = w.brackets[b].fields[i];
      std::optional<std::size_t> first;
      std::optional<FullWidthAscii> first_sign;
      bool number = true;
      for (std::size_t k = field.begin; k < field.end && number;) {
        const auto sign = FullWidthAsciiAt(w.text, k, w.encoding);
        const char c = w.text[k];
        if (sign && sign->ascii >= '0' && sign->ascii <= '9') {
          if (!first) first = k, first_sign = sign;
          k += sign->length;
          continue;
        }
        number = IsDigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
        ++k;
      }
      if (number && first) return FullWidth(w, *first, *first_sign, "in ");
    }
  }
  return std::nullopt;
}

// The report for a literal word (a command, a setting) that no form has and none is near: the
// words within half its length of edits, nearest first, or that there is no such word. A
// warning: the baseware may know a word newer than the catalog.
Problem UnknownWord(const Written& w, const Outcome& o, const std::vector<Outcome>& outcomes,
                    std::size_t top) {
  const Span at = w.brackets[o.bracket].fields[o.field];
  const std::string_view written = w.At(at);
  const std::string_view noun = o.bracket == 0 ? KeywordNoun(w, o.field) : "word";
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (const Outcome& p : outcomes) {
    if (p.score != top || p.failure != Failure::kLiteralFar || p.bracket != o.bracket ||
        p.field != o.field || p.expected->shape != nullptr)
      continue;
    const std::string_view word = p.expected->text;
    // Forms are sorted by leading words, so a word repeats only right after itself.
    if (!near.empty() && near.back().second == word) continue;
    // The lengths bound the distance from below: a long word is never measured against short
    // ones, so a hostile one costs no more than reading it.
    const std::size_t bound = std::max<std::size_t>(2, (written.size() + 1) / 2);
    const std::size_t gap =
        word.size() > written.size() ? word.size() - written.size() : written.size() - word.size();
    if (gap > bound) continue;
    const std::size_t distance = EditDistance(written, word);
    if (distance <= bound) near.emplace_back(distance, word);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string message = WrittenUpTo(w, o.bracket, o.field) + ": no such " + std::string(noun);
  if (near.empty()) {
    message += " is known; check its spelling";
  } else {
    message += "; the nearest known: ";
    for (std::size_t k = 0; k < near.size() && k < 4; ++k) {
      if (k > 0) message += ", ";
      message += near[k].second;
    }
  }
  return Slip(at.begin, at.end - at.begin, std::move(message), ProblemKind::kUnknownWord);
}

// The report for the failure of the form that got furthest, or none; `taken` gets the forms that
// take what is written, or else the form whose failure is reported.
std::optional<Problem> Report(const Written& w, std::span<const Form> forms,
                              std::vector<const Form*>& taken) {
  std::vector<Outcome> outcomes;
  std::vector<const Form*> tried;
  outcomes.reserve(forms.size());
  tried.reserve(forms.size());
  for (const Form& f : forms) {
    if (!SameStructure(f, w)) continue;
    Outcome o = Evaluate(f, w);
    if (o.failure == Failure::kNone) {
      taken.push_back(&f);
    } else {
      outcomes.push_back(o);
      tried.push_back(&f);
    }
  }
  if (!taken.empty()) return std::nullopt;
  if (outcomes.empty()) return NoFormFits(w, forms);
  std::size_t top = 0;
  for (const Outcome& o : outcomes) top = std::max(top, o.score);
  // A literal word that differs: suggest among the literal words of every form that failed at
  // the same place, once per place.
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    const Outcome& o = outcomes[k];
    if (o.score != top || o.failure != Failure::kLiteralFar || o.suggestion) continue;
    const auto same_place = [&o, top](const Outcome& p) {
      return p.score == top && p.failure == Failure::kLiteralFar && p.bracket == o.bracket &&
             p.field == o.field && p.expected->shape == nullptr;
    };
    std::vector<std::string_view> words;
    for (const Outcome& p : outcomes) {
      // Forms are sorted by leading words, so a word repeats only right after itself.
      if (same_place(p) && (words.empty() || words.back() != p.expected->text)) {
        words.push_back(p.expected->text);
      }
    }
    const auto s = SuggestWord(w.At(w.brackets[o.bracket].fields[o.field]), words);
    const std::size_t bracket = o.bracket, field = o.field;
    for (Outcome& p : outcomes) {
      if (p.bracket != bracket || p.field != field || p.score != top ||
          p.failure != Failure::kLiteralFar) {
        continue;
      }
      // Marked even without a suggestion, so that the place is weighed once.
      p.suggestion = s ? s : std::optional<std::string_view>(std::string_view());
      if (s) p.failure = Failure::kLiteralTypo;
    }
  }
  std::size_t chosen = outcomes.size();
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    if (outcomes[k].score != top) continue;
    if (chosen == outcomes.size() || outcomes[k].failure < outcomes[chosen].failure) chosen = k;
  }
  const Outcome& o = outcomes[chosen];
  const Form& form = *tried[chosen];
  taken.push_back(&form);
  const WrittenBracket& b = w.brackets[o.bracket];
  const Span at = o.field < b.fields.size() ? b.fields[o.field] : Span{b.close, b.close};
  const std::string_view value = w.At(at);
  const std::size_t length = at.end - at.begin;
  switch (o.failure) {
    case Failure::kLiteralTypo:
    case Failure::kWordTypo: {
      const std::string_view noun = o.failure == Failure::kWordTypo ? o.expected->shape->noun
                                    : o.bracket == 0                ? KeywordNoun(w, o.field)
                                                                    : std::string_view("word");
      Problem problem =
          Error(at.begin, length,
                WrittenUpTo(w, o.bracket, o.field) + ": no such " + std::string(noun) +
                    "; did you mean " + std::string(*o.suggestion) + "?");
      problem.suggestion = *o.suggestion;
      return problem;
    }
    case Failure::kEmpty: {
      const std::string message =
          "the " + std::string(o.expected->shape->noun) + " of " + Where(form) + " is empty";
      // Ghosts leave a choice's ID empty on purpose, for a choice that does nothing.
      if (o.expected->shape->name == "choice")
        return Slip(at.begin, 0, message + "; picking it does nothing", ProblemKind::kEmptyChoice);
      return Error(at.begin, 0, message);
    }
    case Failure::kNotNumber:
      return Error(at.begin, length,
                   "the " + std::string(o.expected->shape->noun) + " of " + Where(form) +
                       " should be a number, not \"" + std::string(value) + "\"");
    case Failure::kMissing: {
      if (auto comma = FullWidthCommaIn(w, o.bracket)) return comma;
      if (o.expected->shape != nullptr) {
        return Error(
            at.begin, 0,
            Where(form) + " needs " + WithArticle(o.expected->shape->noun) + ": " + Display(form));
      }
      // A literal word is missing: list the words that may come there.
      std::string message =
          (o.field > 0 ? WrittenUpTo(w, o.bracket, o.field - 1) : std::string(w.name)) + " needs " +
          WithArticle(o.bracket == 0 ? KeywordNoun(w, o.field) : "word") + ": ";
      std::vector<std::string_view> words;
      for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const Outcome& p = outcomes[k];
        if (p.score == top && p.failure == Failure::kMissing && p.expected->shape == nullptr &&
            std::find(words.begin(), words.end(), p.expected->text) == words.end()) {
          words.push_back(p.expected->text);
        }
      }
      for (std::size_t k = 0; k < words.size() && k < 4; ++k) {
        if (k > 0) message += ", ";
        message += words[k];
      }
      if (words.size() > 4) message += ", \xE2\x80\xA6";
      return Error(at.begin, 0, std::move(message));
    }
    case Failure::kLiteralFar:
      if (o.expected->shape == nullptr) return UnknownWord(w, o, outcomes, top);
      break;
    case Failure::kNone:
      break;
  }
  return std::nullopt;
}

// Whether field i of a bracket is a file name or a script in one of the forms: a backslash there
// is no slip.
bool MayHoldBackslashes(const std::vector<const Form*>& forms, std::size_t bracket, std::size_t i) {
  for (const Form* form : forms) {
    if (bracket >= form->brackets.size()) continue;
    const std::span<const Field> fields = form->brackets[bracket].fields;
    const Field* field = i < fields.size()                          ? &fields[i]
                         : !fields.empty() && fields.back().repeats ? &fields.back()
                                                                    : nullptr;
    if (field != nullptr && field->shape != nullptr &&
        (field->shape->kind == ShapeKind::kFile || field->shape->kind == ShapeKind::kScript)) {
      return true;
    }
  }
  return false;
}

// Whether every form taken has a field at (bracket, i) of a shape that has no "[" in it: a number,
// an ID, a word of a list. A field past the end of a form holds nothing either.
bool HoldsNoBracket(const std::vector<const Form*>& forms, std::size_t bracket, std::size_t i) {
  for (const Form* form : forms) {
    if (bracket >= form->brackets.size()) return false;
    const std::span<const Field> fields = form->brackets[bracket].fields;
    const Field* field = i < fields.size()                          ? &fields[i]
                         : !fields.empty() && fields.back().repeats ? &fields.back()
                                                                    : nullptr;
    if (field != nullptr &&
        (field->shape == nullptr || field->shape->kind == ShapeKind::kText ||
         field->shape->kind == ShapeKind::kScript || field->shape->kind == ShapeKind::kFile)) {
      return false;
    }
  }
  return !forms.empty();
}

// The first "[" of a field that is not escaped, if any.
std::optional<std::size_t> OpenBracketIn(const Written& w, Span field, Encoding encoding) {
  for (std::size_t i = field.begin; i < field.end;) {
    if (w.text[i] == '[') return i;
    i += w.text[i] == '\\' && i + 1 < field.end ? 1 + CharLength(w.text, i + 1, encoding)
                                                : CharLength(w.text, i, encoding);
  }
  return std::nullopt;
}

// The bytes of the number at the start of value: a sign, digits and one decimal point.
std::size_t NumberLength(std::string_view value) {
  std::size_t i = 0;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  bool point = false;
  while (i < value.size() &&
         (IsDigit(static_cast<unsigned char>(value[i])) || (value[i] == '.' && !point))) {
    point = point || value[i] == '.';
    ++i;
  }
  return LooksLikeNumber(value.substr(0, i)) ? i : 0;
}

// Where the "]" of the last bracket, which no "]" closes, certainly belongs: after the number it
// starts with, when every form with this many brackets takes one number there and nothing
// else. A bracket of any other shape may hold what follows, so it has no certain end.
std::optional<std::size_t> CertainClose(const Written& w) {
  const std::size_t index = w.brackets.size() - 1;
  const WrittenBracket& b = w.brackets.back();
  if (b.fields.size() != 1) return std::nullopt;
  bool any = false;
  for (const Form& f : w.forms) {
    if ((f.attached != nullptr) != w.HasDigits() || f.brackets.size() <= index) continue;
    const std::span<const Field> fields = f.brackets[index].fields;
    if (fields.size() != 1 || fields[0].shape == nullptr ||
        fields[0].shape->kind != ShapeKind::kNumber) {
      return std::nullopt;
    }
    any = true;
  }
  const std::size_t number = NumberLength(w.At(b.fields[0]));
  if (!any || number == 0) return std::nullopt;
  return b.fields[0].begin + number;
}

// The finding for a last bracket that no "]" closes: after a number where the shape makes that
// certain; else, where a tag starts inside it, the "]" was most likely meant before that tag;
// else it belongs where the line ends.
Problem NotClosed(const Written& w, Encoding encoding) {
  const WrittenBracket& b = w.brackets.back();
  const std::string head = "the parameter of " + std::string(w.name) + " is not closed";
  if (const std::optional<std::size_t> close = CertainClose(w)) {
    Problem p = Error(
        b.open, b.close - b.open,
        head + "; add a \"]\" after " + std::string(w.text.substr(b.open + 1, *close - b.open - 1)),
        ProblemKind::kNotClosed);
    p.close_at = close;
    return p;
  }
  for (const Span field : b.fields) {
    if (const auto start = TagStartIn(w, field, encoding)) {
      return Error(start->first, start->second.size(),
                   head + "; add a \"]\" before " + std::string(start->second),
                   ProblemKind::kNotClosed);
    }
  }
  const bool line_end = b.close < w.text.size();
  return Error(
      b.open, b.close - b.open,
      head + (line_end ? "; add a \"]\" at the end of its line" : "; add a \"]\" where it ends"),
      ProblemKind::kNotClosed);
}

// The byte after the backslash of name when it is no character of the encoding: a stray byte
// of a UTF-8 file, or in code page 932 a byte that begins none or a lead byte cut off.
std::optional<unsigned char> StrayByteAfterBackslash(std::string_view name, Encoding encoding) {
  if (name.size() != 2 || name[0] != '\\') return std::nullopt;
  const auto b = static_cast<unsigned char>(name[1]);
  if (b < 0x80) return std::nullopt;
  const bool stray = encoding == Encoding::kUtf8
                         ? language::Utf8CharLength(name, 1) == 1
                         : language::IsCp932LeadByte(b) || b == 0x80 || b == 0xA0 || b >= 0xFD;
  return stray ? std::optional<unsigned char>(b) : std::nullopt;
}

// "0xE7".
std::string HexByte(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'0', 'x', kHex[b >> 4], kHex[b & 0xF]};
}

}  // namespace

std::optional<FullWidthAscii> FullWidthAsciiAt(std::string_view text, std::size_t i,
                                               Encoding encoding) {
  const auto at = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  if (encoding == Encoding::kCp932) {
    // ０ to ９ are 0x82 0x4F to 0x82 0x58, ％ is 0x81 0x93 and ， is 0x81 0x43.
    if (at(0) == 0x82 && at(1) >= 0x4F && at(1) <= 0x58)
      return FullWidthAscii{static_cast<char>('0' + (at(1) - 0x4F)), 2};
    if (at(0) == 0x81 && at(1) == 0x93) return FullWidthAscii{'%', 2};
    if (at(0) == 0x81 && at(1) == 0x43) return FullWidthAscii{',', 2};
    return std::nullopt;
  }
  // U+FF00 to U+FF3F are 0xEF 0xBC 0x80 to 0xBF; each is its ASCII character plus 0xFEE0.
  if (at(0) != 0xEF || at(1) != 0xBC || at(2) < 0x80 || at(2) > 0xBF) return std::nullopt;
  const auto ascii = static_cast<char>((at(2) & 0x3F) + 0x20);
  if ((ascii >= '0' && ascii <= '9') || ascii == '%' || ascii == ',')
    return FullWidthAscii{ascii, 3};
  return std::nullopt;
}

std::string FullWidthName(char ascii) {
  const unsigned code = 0xFEE0u + static_cast<unsigned char>(ascii);
  const std::string utf8 = {'\xEF', '\xBC', static_cast<char>(0x80 + (code & 0x3F))};
  const std::string_view noun = ascii == '%' ? "percent sign" : ascii == ',' ? "comma" : "digit";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "U+FF";
  hex += kHex[(code >> 4) & 0xF];
  hex += kHex[code & 0xF];
  return "full-width " + std::string(noun) + " " + utf8 + " (" + hex + ")";
}

// Whether the form's first literal word is not the first field written, where Evaluate fails
// first. Told in a comparison, as most forms of \! differ from a written command there.
bool LeadingWordDiffers(const Form& form, const Written& w) {
  if (form.leading_words == 0 || w.brackets.empty()) return false;
  return !detail::EqualsIgnoringCase(form.brackets[0].fields[0].text,
                                     w.At(w.brackets[0].fields[0]));
}

std::size_t TagLength(std::string_view text, Encoding encoding) { return Read(text, encoding).end; }

std::optional<OpenBracket> OpenBracketAtEnd(std::string_view text, Encoding encoding) {
  const Written w = Read(text, encoding);
  if (!w.known || w.brackets.empty() || w.brackets.back().closed || w.end != text.size())
    return std::nullopt;
  OpenBracket open{w.name, w.brackets.size() - 1, {}};
  for (const Span field : w.brackets.back().fields) open.fields.push_back(w.At(field));
  return open;
}

const Form* FormOf(std::string_view text, Encoding encoding) {
  const Written w = Read(text, encoding);
  if (!w.known || (!w.brackets.empty() && !w.brackets.back().closed)) return nullptr;
  const std::span<const Form> forms = w.forms;
  // The first form that takes it is what Report would put first into `taken`; found without
  // weighing every form's failure (Report reserves an outcome for each of \!'s 200 forms): the
  // YAYA reader's shape check asks this of every text whose use it does not know
  // (BM_yaya_read/ghost; the figure is in bench/README.md).
  for (const Form& f : forms)
    if (SameStructure(f, w) && !LeadingWordDiffers(f, w) &&
        Evaluate(f, w).failure == Failure::kNone)
      return &f;
  std::vector<const Form*> taken;
  if (Report(w, forms, taken) || taken.empty()) return nullptr;
  return taken.front();
}

std::vector<Problem> CheckTag(std::string_view text, Encoding encoding) {
  std::vector<Problem> problems;
  // A doubled backslash and a backslash before a percent sign are text, not tags.
  if (text.starts_with("\\\\") || text.starts_with("\\%")) return problems;
  const Written w = Read(text, encoding);
  if (w.name.empty()) return problems;
  if (!w.known) {
    if (const std::optional<unsigned char> stray = StrayByteAfterBackslash(w.name, encoding)) {
      problems.push_back(Error(0, w.end,
                               "a backslash before the byte " + HexByte(*stray) +
                                   ", which is no character, begins no tag; to show the "
                                   "backslash as text, write \\\\",
                               ProblemKind::kUnknownName));
      problems.back().unknown_name = true;
      return problems;
    }
    const auto s = SuggestName(w.name);
    const bool tag = w.name[0] == '\\';
    const std::string near = s ? " (did you mean " + std::string(*s) + "?)" : std::string();
    if (tag) {
      problems.push_back(Error(0, w.end,
                               std::string(w.name) + " is not a known tag" + near +
                                   "; to show the backslash as text, write \\" +
                                   std::string(w.name),
                               ProblemKind::kUnknownName));
      problems.back().unknown_name = true;
    } else if (s)
      problems.push_back(Error(0, w.end, std::string(w.name) + " is not a meta word" + near,
                               ProblemKind::kUnknownName));
    // The name's bytes are [0, w.name.size()) of the problem's; a suggestion stands for those.
    if (s && !problems.empty() && w.end == w.name.size()) problems.back().suggestion = *s;
    return problems;
  }
  if (!w.brackets.empty() && !w.brackets.back().closed) {
    problems.push_back(NotClosed(w, encoding));
    return problems;
  }
  // A full-width digit where the tag takes one right after its name (\w５).
  if (!w.HasDigits() && w.brackets.empty()) {
    const auto sign = FullWidthAsciiAt(text, w.name.size(), encoding);
    const std::span<const Form> forms = w.forms;
    if (sign && sign->ascii >= '0' && sign->ascii <= '9' &&
        std::any_of(forms.begin(), forms.end(), [](const Form& f) { return f.attached; })) {
      problems.push_back(Slip(w.name.size(), sign->length,
                              FullWidthName(sign->ascii) + " after " + std::string(w.name) +
                                  "; write " + std::string(w.name) + std::string(1, sign->ascii),
                              ProblemKind::kFullWidth));
      return problems;
    }
  }
  std::vector<const Form*> taken;
  if (auto p = Report(w, w.forms, taken)) {
    problems.push_back(std::move(*p));
  } else if (!taken.empty()) {
    if (auto digit = FullWidthDigitIn(w, *taken.front())) problems.push_back(std::move(*digit));
  }
  // A tag name inside a parameter: most often a "]" left out before it.
  for (std::size_t b = 0; b < w.brackets.size(); ++b) {
    const std::vector<Span>& fields = w.brackets[b].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (MayHoldBackslashes(taken, b, i)) continue;
      if (const auto start = TagStartIn(w, fields[i], encoding)) {
        problems.push_back(Slip(start->first, start->second.size(),
                                "the parameter of " + std::string(w.name) + " holds " +
                                    std::string(start->second) +
                                    ", which looks like the start of a tag; is a \"]\" missing "
                                    "before it?"));
        break;
      }
      if (!HoldsNoBracket(taken, b, i)) continue;
      if (const auto open = OpenBracketIn(w, fields[i], encoding)) {
        problems.push_back(
            Slip(*open, 1,
                 "the parameter of " + std::string(w.name) +
                     " holds a \"[\", which this value never has; is a \"]\" missing "
                     "before it, or is the \"[\" one too many?"));
        break;
      }
    }
  }
  return problems;
}

}  // namespace ssp::catalog
