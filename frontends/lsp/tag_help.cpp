#include "tag_help.h"

#include <algorithm>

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
  const auto placeholder = [&](const catalog::Field& field) {
    out += "${" + std::to_string(++n) + ":";
    AppendSnippetText(out, field.text);
    out += "}";
  };
  if (form.attached != nullptr) placeholder(*form.attached);
  for (const catalog::Bracket& bracket : form.brackets) {
    out += '[';
    for (std::size_t i = 0; i < bracket.fields.size(); ++i) {
      if (i != 0) out += ',';
      const catalog::Field& field = bracket.fields[i];
      if (field.shape == nullptr)
        AppendSnippetText(out, field.text);
      else
        placeholder(field);
    }
    out += ']';
  }
  return out + "$0";
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '!' || c == '&' || c == '*' || c == '-' || c == '?' || c == '+';
}

}  // namespace

std::string HoverMarkdown(std::string_view text, ElementKind kind, std::size_t at) {
  if (kind == ElementKind::kString || text.empty()) return {};
  std::string md(1, '`');
  md.append(text).append("`: ").append(KindWord(kind)).append("\n");
  const catalog::Form* form = catalog::FormOf(text, catalog::Encoding::kUtf8);
  if (form == nullptr) {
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

std::vector<CompletionCandidate> CompletionsAt(std::string_view line_before,
                                               const std::vector<std::string>& events,
                                               std::size_t& replace_from) {
  std::vector<CompletionCandidate> items;
  // A tag or meta word being written: the name bytes before the cursor, after "\" or "%".
  std::size_t i = line_before.size();
  while (i > 0 && IsNameByte(line_before[i - 1])) --i;
  if (i > 0 && (line_before[i - 1] == '\\' || line_before[i - 1] == '%')) {
    replace_from = i - 1;
    const std::string_view prefix = line_before.substr(i - 1);
    for (const catalog::Form& form : catalog::AllForms()) {
      if (!form.tag.starts_with(prefix)) continue;
      items.push_back({std::string(form.syntax), SnippetOf(form), std::string(form.tag),
                       std::string(form.summary), false});
    }
    return items;
  }
  // The event field of \![raise, or of \q[title, on this line.
  const std::size_t field_begin = line_before.find_last_of("[,") + 1;
  if (field_begin == 0) return items;
  const std::string_view before_field = line_before.substr(0, field_begin);
  const std::size_t tag = before_field.rfind('\\');
  if (tag == std::string_view::npos) return items;
  const std::string_view head = before_field.substr(tag);
  const bool raise = head == "\\![raise,";
  const bool choice = head.starts_with("\\q[") && head.ends_with(",") &&
                      std::count(head.begin(), head.end(), ',') == 1 &&
                      head.find(']') == std::string_view::npos;
  if (!raise && !choice) return items;
  replace_from = field_begin;
  std::vector<std::string> names = events;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    std::string snippet;
    AppendSnippetText(snippet, name);
    items.push_back({name, snippet, name, "an event used in the open documents", true});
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
