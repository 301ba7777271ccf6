#include "tag_help.h"

#include <algorithm>

#include "shell_check.h"
#include "tag_catalog.h"

namespace ssp::lsp {

namespace {

const char* KindWord(ElementKind kind) {
  switch (kind) {
    case ElementKind::kTag:
      return "tag";
    case ElementKind::kMetaChar:
      return "meta word";
    case ElementKind::kError:
      return "error tag (no tag line takes it)";
    case ElementKind::kString:
      break;
  }
  return "text";
}

std::string ShapeLine(const catalog::Field& field) {
  std::string line = "`<" + std::string(field.text) + ">`: " + std::string(field.shape->noun);
  if (field.shape->name != field.shape->noun) line += " (" + std::string(field.shape->name) + ")";
  if (!field.shape->words.empty()) {
    line += ", one of";
    for (std::size_t i = 0; i < field.shape->words.size() && i < 12; ++i)
      line += (i == 0 ? " `" : ", `") + std::string(field.shape->words[i]) + "`";
    if (field.shape->words.size() > 12) line += ", …";
  }
  if (field.repeats) line += "; more may follow";
  return line;
}

// The value of the parameter field under byte at of a tag, and the field's index among the
// bracket's fields; bracket gets the bracket's index (none when at is on no parameter).
struct FieldAt {
  std::size_t bracket = 0, field = 0;
  std::string value;
  bool found = false;
};

FieldAt FieldUnder(std::string_view tag, std::size_t at) {
  FieldAt result;
  std::size_t bracket = 0;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] != '[') continue;
    std::size_t field = 0, begin = i + 1;
    std::size_t j = begin;
    for (; j < tag.size() && tag[j] != ']'; ++j) {
      if (tag[j] == '\\' && j + 1 < tag.size()) {
        ++j;
        continue;
      }
      if (tag[j] != ',') continue;
      if (at >= begin && at < j) {
        result = {bracket, field, std::string(tag.substr(begin, j - begin)), true};
        return result;
      }
      ++field;
      begin = j + 1;
    }
    if (at >= begin && at <= j) {
      result = {bracket, field, std::string(tag.substr(begin, j - begin)), true};
      return result;
    }
    ++bracket;
    i = j;
  }
  return result;
}

// A snippet's literal text: "$", "}" and "\" escaped.
void AppendSnippetText(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '$' || c == '}' || c == '\\') out += '\\';
    out += c;
  }
}

std::string SnippetOf(const catalog::Form& form) {
  std::string out;
  AppendSnippetText(out, form.tag);
  int n = 0;
  // Each placeholder holds a value of its shape (\w5, \s[0]), so that accepting the item as
  // it is writes a tag that is right.
  const auto placeholder = [&](std::string_view sample) {
    out += "${" + std::to_string(++n) + ":";
    AppendSnippetText(out, sample);
    out += "}";
  };
  if (form.attached != nullptr) placeholder(form.attached->shape->sample.substr(0, 1));
  for (const catalog::Bracket& bracket : form.brackets) {
    out += '[';
    for (std::size_t i = 0; i < bracket.fields.size(); ++i) {
      if (i != 0) out += ',';
      const catalog::Field& field = bracket.fields[i];
      if (field.shape == nullptr)
        AppendSnippetText(out, field.text);
      else
        placeholder(field.shape->sample);
    }
    out += ']';
  }
  return out + "$0";
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '!' || c == '&' || c == '*' || c == '-' || c == '?' || c == '+';
}

// "Did you mean" with the catalog's line of the form meant, where the catalog has a word a typo
// away from one that text (a tag or meta word) writes; empty where it has none.
std::string MeantForm(std::string_view text) {
  for (const catalog::Problem& p : catalog::CheckTag(text, catalog::Encoding::kUtf8)) {
    if (p.suggestion.empty() || p.offset + p.length > text.size()) continue;
    std::string fixed(text);
    fixed.replace(p.offset, p.length, p.suggestion);
    std::string md = "\nDid you mean `" + std::string(p.suggestion) + "`?\n";
    if (const catalog::Form* meant = catalog::FormOf(fixed, catalog::Encoding::kUtf8))
      md += "\n**" + std::string(meant->syntax) + "**: " + std::string(meant->summary) + "\n";
    return md;
  }
  return {};
}

}  // namespace

std::string UnknownMetaMarkdown(std::string_view word) {
  std::string md(1, '`');
  md.append(word).append(
      "`: not a meta word\n\nThe baseware knows no meta word of this name and shows it as "
      "written; to show the percent sign as text, write `\\");
  md.append(word).append("`.\n");
  // The nearest meta words of the catalog, by edit distance, each once.
  std::vector<std::pair<std::size_t, const catalog::Form*>> near;
  for (const catalog::Form& form : catalog::AllForms()) {
    if (!form.tag.starts_with('%') || (!near.empty() && near.back().second->tag == form.tag))
      continue;
    near.emplace_back(catalog::EditDistance(word, form.tag), &form);
  }
  constexpr std::size_t kNearest = 3;
  const std::size_t shown = std::min(kNearest, near.size());
  std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(shown), near.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  if (shown != 0) md += "\nNearest known:\n";
  for (std::size_t i = 0; i < shown; ++i)
    md += "- `" + std::string(near[i].second->tag) + "`: " + std::string(near[i].second->summary) +
          "\n";
  return md;
}

std::string HoverMarkdown(std::string_view text, ElementKind kind, std::size_t at) {
  if (kind == ElementKind::kString || text.empty()) return {};
  std::string md(1, '`');
  md.append(text).append("`: ").append(KindWord(kind)).append("\n");
  const catalog::Form* form = catalog::FormOf(text, catalog::Encoding::kUtf8);
  if (form == nullptr) {
    if (const std::string meant = MeantForm(text); !meant.empty()) return md + meant;
    if (const std::optional<std::string_view> near = catalog::SuggestName(text))
      md += "\nNo form of the catalog takes it; did you mean `" + std::string(*near) + "`?\n";
    else
      md += "\nNo form of the catalog takes it.\n";
    return md;
  }
  md += "\n**" + std::string(form->syntax) + "**: " + std::string(form->summary) + "\n";
  std::vector<std::string> shapes;
  if (form->attached != nullptr && form->attached->shape != nullptr)
    shapes.push_back(ShapeLine(*form->attached));
  for (const catalog::Bracket& bracket : form->brackets)
    for (const catalog::Field& field : bracket.fields)
      if (field.shape != nullptr) shapes.push_back(ShapeLine(field));
  if (!shapes.empty()) {
    md += "\nParameters:\n";
    for (const std::string& s : shapes) md += "- " + s + "\n";
  }
  const FieldAt under = FieldUnder(text, at);
  if (under.found && under.bracket < form->brackets.size()) {
    const std::span<const catalog::Field> fields = form->brackets[under.bracket].fields;
    const catalog::Field* field = nullptr;
    if (under.field < fields.size())
      field = &fields[under.field];
    else if (!fields.empty() && fields.back().repeats)
      field = &fields.back();
    if (field != nullptr) {
      const std::string name(field->shape != nullptr ? field->shape->name : field->text);
      md += "\nUnder the cursor: " + name + " " + under.value + "\n";
    }
  }
  return md;
}

namespace {

bool StartsWithIgnoringCase(std::string_view word, std::string_view prefix) {
  if (prefix.size() > word.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(word[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// Whether the written fields before the one being written are those that the form's bracket
// takes: its literal words as written, any value where it has a placeholder.
bool FieldsFit(std::span<const catalog::Field> fields, std::span<const std::string_view> written) {
  for (std::size_t j = 0; j < written.size(); ++j) {
    const catalog::Field* field = j < fields.size()                          ? &fields[j]
                                  : !fields.empty() && fields.back().repeats ? &fields.back()
                                                                             : nullptr;
    if (field == nullptr) return false;
    if (field->shape == nullptr && field->text != written[j]) return false;
  }
  return true;
}

// What may be written in the field at the end of an open bracket: the literal words and the
// listed words that the forms of its tag take there, and the events where a form takes an event
// or a choice that names one. Each word once, in the catalog's order, and only those that begin
// with what is written of the field.
std::vector<CompletionCandidate> BracketCompletions(const catalog::OpenBracket& open,
                                                    const std::vector<std::string>& events) {
  std::vector<CompletionCandidate> items;
  const std::string_view typed = open.fields.back();
  const std::span<const std::string_view> before(open.fields.data(), open.fields.size() - 1);
  std::vector<std::string_view> seen;
  bool event_field = false;
  const auto offer = [&](std::string_view word, std::string_view detail) {
    if (!StartsWithIgnoringCase(word, typed) ||
        std::find(seen.begin(), seen.end(), word) != seen.end())
      return;
    seen.push_back(word);
    std::string snippet;
    AppendSnippetText(snippet, word);
    items.push_back({std::string(word), snippet, std::string(word), std::string(detail),
                     CompletionKind::kWord});
  };
  for (const catalog::Form& form : catalog::AllForms()) {
    if (form.tag != open.name || open.bracket >= form.brackets.size()) continue;
    const std::span<const catalog::Field> fields = form.brackets[open.bracket].fields;
    if (!FieldsFit(fields, before)) continue;
    const std::size_t k = before.size();
    const catalog::Field* field = k < fields.size()                          ? &fields[k]
                                  : !fields.empty() && fields.back().repeats ? &fields.back()
                                                                             : nullptr;
    if (field == nullptr) continue;
    if (field->shape == nullptr) {
      offer(field->text, form.summary);
    } else if (field->shape->kind == catalog::ShapeKind::kWords) {
      for (const std::string_view word : field->shape->words) offer(word, field->shape->noun);
    } else if (field->shape->name == "event" || field->shape->name == "choice") {
      event_field = true;
    }
  }
  if (!event_field) return items;
  std::vector<std::string> names = events;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (!StartsWithIgnoringCase(name, typed)) continue;
    std::string snippet;
    AppendSnippetText(snippet, name);
    items.push_back({name, snippet, name, "an event of this ghost (the open documents)",
                     CompletionKind::kEvent});
  }
  return items;
}

// A tag with more forms than this (\\! has some 200, \\f some 50) is one item that opens its
// bracket, where its words complete: the list after a bare backslash stays small.
constexpr std::size_t kMostFormsListed = 8;

CompletionCandidate CollapsedForms(std::span<const catalog::Form> forms) {
  const std::string tag(forms.front().tag);
  std::string snippet;
  AppendSnippetText(snippet, tag);
  snippet += "[$1]$0";
  return {tag + "[…]", std::move(snippet), tag,
          "one of " + std::to_string(forms.size()) +
              " forms; the words of the bracket complete inside it",
          CompletionKind::kForm};
}

}  // namespace

// The tag of the line that leaves a bracket open at its end (the cursor), found by stepping from
// tag to tag as the catalog reads them: each byte is read by one tag at most, and a bracket left
// open reaches the end, so the step is linear in the line.
std::optional<catalog::OpenBracket> OpenBracketAt(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    i = line.find('\\', i);
    if (i == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("\\\\") || rest.starts_with("\\%")) {  // an escape, not a tag
      i += 2;
      continue;
    }
    const std::size_t length = catalog::TagLength(rest, catalog::Encoding::kUtf8);
    if (i + length >= line.size()) return catalog::OpenBracketAtEnd(rest, catalog::Encoding::kUtf8);
    i += std::max<std::size_t>(length, 1);
  }
  return std::nullopt;
}

std::size_t SpeakerAtEnd(std::string_view line) {
  // The same steps as OpenBracketAt: each byte read by one tag at most.
  std::size_t speaker = 0;
  for (std::size_t i = 0; i < line.size();) {
    i = line.find('\\', i);
    if (i == std::string_view::npos) break;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("\\\\") || rest.starts_with("\\%")) {
      i += 2;
      continue;
    }
    const std::size_t length =
        std::max<std::size_t>(catalog::TagLength(rest, catalog::Encoding::kUtf8), 1);
    speaker = SpeakerAfter(rest.substr(0, length), speaker);
    i += length;
  }
  return speaker;
}

std::vector<CompletionCandidate> CompletionsAt(std::string_view line_before,
                                               const std::vector<std::string>& events,
                                               std::size_t& replace_from) {
  // A field of a bracket left open at the cursor, unless a tag is begun in it.
  const std::optional<catalog::OpenBracket> open = OpenBracketAt(line_before);
  if (open && open->fields.back().find('\\') == std::string_view::npos) {
    replace_from = static_cast<std::size_t>(open->fields.back().data() - line_before.data());
    return BracketCompletions(*open, events);
  }
  std::vector<CompletionCandidate> items;
  // A tag or meta word being written: the name bytes before the cursor, after "\\" or "%".
  std::size_t i = line_before.size();
  while (i > 0 && IsNameByte(line_before[i - 1])) --i;
  if (i == 0 || (line_before[i - 1] != '\\' && line_before[i - 1] != '%')) return items;
  replace_from = i - 1;
  const std::string_view prefix = line_before.substr(i - 1);
  // The forms come sorted by tag: each tag's forms are one run.
  const std::span<const catalog::Form> forms = catalog::AllForms();
  for (std::size_t run = 0, next = 0; run < forms.size(); run = next) {
    const std::string_view tag = forms[run].tag;
    next = run + 1;
    while (next < forms.size() && forms[next].tag == tag) ++next;
    if (!tag.starts_with(prefix)) continue;
    if (next - run > kMostFormsListed) {
      items.push_back(CollapsedForms(forms.subspan(run, next - run)));
      continue;
    }
    for (const catalog::Form& form : forms.subspan(run, next - run)) {
      // Filtered on the tag and its first word ("\\![raise"), so that typing the word narrows.
      items.push_back({std::string(form.syntax), SnippetOf(form), std::string(form.key),
                       std::string(form.summary), CompletionKind::kForm});
    }
  }
  return items;
}

void EventsOfTag(std::string_view tag, std::vector<std::string>& events) {
  std::size_t begin = 0;
  if (tag.starts_with("\\![raise,"))
    begin = 9;
  else if (tag.starts_with("\\q[")) {
    const std::size_t comma = tag.find(',');
    if (comma == std::string_view::npos) return;
    begin = comma + 1;
  } else {
    return;
  }
  std::size_t end = begin;
  while (end < tag.size() && tag[end] != ',' && tag[end] != ']') ++end;
  const std::string_view name = tag.substr(begin, end - begin);
  // A choice's field is an event only when it reads as one ("On..."); IDs of choices are not.
  if (name.empty() || (!tag.starts_with("\\![") && !name.starts_with("On"))) return;
  events.emplace_back(name);
}

}  // namespace ssp::lsp
