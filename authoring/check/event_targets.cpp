#include "event_targets.h"

#include <algorithm>
#include <set>

#include "check_dialect.h"
#include "code_pages.h"
#include "text_encoding.h"

namespace ssp {

namespace {

using Via = EventTarget::Via;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// One bracket of a tag from text[open] ("["): its fields at commas that no backslash escapes
// and no "..." around a field holds, up to the "]" that closes it; end is just after the "]".
// Double-byte characters are stepped over whole, as their second byte may be "]" or "\".
struct Bracket {
  std::vector<std::string_view> fields;
  std::size_t end = 0;
};

Bracket ReadBracket(std::string_view text, std::size_t open) {
  Bracket b;
  std::size_t field = open + 1, i = open + 1;
  bool quoted = false;
  for (; i < text.size(); i += language::Cp932CharLength(text, i)) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      i += 1;  // the escaped character is stepped over next
      continue;
    }
    if (c == '"' && (quoted || i == field)) {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ']')) {
      b.fields.push_back(text.substr(field, i - field));
      field = i + 1;
      if (c == ']') break;
    }
  }
  if (i >= text.size()) b.fields.push_back(text.substr(field));
  b.end = std::min(i + 1, text.size());
  return b;
}

std::string_view Unquoted(std::string_view field) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    return field.substr(1, field.size() - 2);
  return field;
}

// Text that is known only when the script runs: a dialect's placeholder, or a "%" word.
bool Computed(std::string_view text) {
  return text.find('%') != std::string_view::npos ||
         text.find(dialects::kCp932Placeholder) != std::string_view::npos;
}

// A target that no dictionary can define: a script to run, an address to open.
bool NoEventAtAll(std::string_view id) {
  return id.starts_with("script:") || id.find("://") != std::string_view::npos ||
         id.starts_with("mailto:");
}

EventTarget MakeTarget(Via via, std::string_view name) {
  EventTarget t;
  t.via = via;
  t.name = std::string(Unquoted(name));
  t.judged = !t.name.empty() && !Computed(t.name) && !NoEventAtAll(t.name);
  return t;
}

// \q[label,ID,...]: the ID, or for a label with a comma (" please" read as the ID, and the next
// field an event name) that event, with the ID it was moved from.
EventTarget ChoiceTarget(const std::vector<std::string_view>& fields) {
  EventTarget t = MakeTarget(Via::kChoice, fields[1]);
  if (IsEventName(t.name) || !t.judged) return t;
  for (std::size_t j = 2; j < fields.size(); ++j) {
    if (!IsEventName(Unquoted(fields[j]))) continue;
    EventTarget moved = MakeTarget(Via::kChoice, fields[j]);
    moved.comma_id = t.name;
    return moved;
  }
  return t;
}

std::optional<EventTarget> CommandTarget(const std::vector<std::string_view>& fields) {
  const std::string_view command = fields.empty() ? std::string_view() : fields[0];
  if (SameWord(command, "raise") && fields.size() >= 2) return MakeTarget(Via::kRaise, fields[1]);
  if (SameWord(command, "embed") && fields.size() >= 2) return MakeTarget(Via::kEmbed, fields[1]);
  if (SameWord(command, "timerraise") && fields.size() >= 4)
    return MakeTarget(Via::kTimerRaise, fields[3]);
  return std::nullopt;
}

std::string_view ViaText(Via via) {
  switch (via) {
    case Via::kRaise:
      return "\\![raise] raises ";
    case Via::kEmbed:
      return "\\![embed] asks for ";
    case Via::kTimerRaise:
      return "\\![timerraise] raises ";
    case Via::kChoice:
    case Via::kWholeChoice:
      return "choosing this raises ";
  }
  return "";
}

// The function per choice ID that a ghost may answer OnChoiceSelect with: one named like the ID,
// or the ID after one of these prefixes.
constexpr std::string_view kChoicePrefixes[] = {"", "Select.", "Select_", "OnChoiceSelect_",
                                                "OnChoiceSelect."};

Finding MakeFinding(const EventTarget& t, std::string message) {
  Finding f;
  f.severity = Severity::kWarning;
  f.rule = RuleId::kUnknownEvent;
  f.message = std::move(message);
  f.offset = t.offset;
  f.length = t.length;
  return f;
}

constexpr std::string_view kDefineOrList =
    "; define it in a dictionary, or list it in ssparse.toml's [events] handled when a SAORI or "
    "plug-in answers it";

// A name of the dictionaries or of ssparse.toml (UTF-8) in code page 932, as scripts are parsed.
std::string InCp932(std::string name) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) return name;
  std::vector<EncodingProblem> unused;  // a character without a form matches no script's
  return Utf8ToCp932(name, unused);
}

// A name of a script (code page 932) for a message.
std::string InUtf8(std::string_view cp932) {
  if (std::all_of(cp932.begin(), cp932.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(cp932);
  std::vector<EncodingProblem> unused;
  return DecodeSource(std::string(cp932), EncodingChoice::kCp932, unused).Utf8At(0, cp932.size());
}

class TargetsPass final : public GhostPass {
 public:
  TargetsPass(std::vector<dialects::Definition> definitions, std::vector<std::string> handled)
      : index_(definitions, std::move(handled)) {}

  void Read(std::size_t script, const std::vector<Element>& elements,
            std::span<const ElementSpan> spans) override {
    for (EventTarget& t : TargetsIn(elements, spans)) {
      scripts_.push_back(script);
      targets_.push_back(std::move(t));
    }
  }

  std::vector<ScriptFinding> Findings() override {
    index_.LearnConvention(targets_);
    std::vector<ScriptFinding> out;
    for (std::size_t i = 0; i < targets_.size(); ++i)
      if (std::optional<Finding> f = index_.Judge(targets_[i]))
        out.push_back({scripts_[i], std::move(*f)});
    return out;
  }

 private:
  EventIndex index_;
  std::vector<std::size_t> scripts_;
  std::vector<EventTarget> targets_;
};

}  // namespace

bool IsEventName(std::string_view id) { return id.size() > 2 && id.starts_with("On"); }

std::optional<EventTarget> TargetOfTag(std::string_view tag) {
  if (tag.starts_with("\\![")) {
    const Bracket b = ReadBracket(tag, 2);
    return CommandTarget(b.fields);
  }
  if (tag.starts_with("\\__q[")) {
    const Bracket b = ReadBracket(tag, 4);
    if (b.fields.empty()) return std::nullopt;
    return MakeTarget(Via::kWholeChoice, b.fields[0]);
  }
  if (!tag.starts_with("\\q")) return std::nullopt;
  std::size_t open = 2;
  while (open < tag.size() && tag[open] >= '0' && tag[open] <= '9') ++open;
  if (open < tag.size() && tag[open] == '*') ++open;
  if (open >= tag.size() || tag[open] != '[') return std::nullopt;
  const Bracket first = ReadBracket(tag, open);
  // \q[ID][label]: the ID comes first, whole.
  if (first.end < tag.size() && tag[first.end] == '[')
    return first.fields.empty() ? std::nullopt
                                : std::optional(MakeTarget(Via::kChoice, first.fields[0]));
  if (first.fields.size() < 2) return std::nullopt;
  return ChoiceTarget(first.fields);
}

std::vector<EventTarget> TargetsIn(std::span<const Element> elements,
                                   std::span<const ElementSpan> spans) {
  std::vector<EventTarget> targets;
  const std::size_t count = std::min(elements.size(), spans.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (elements[i].kind != ElementKind::kTag) continue;
    std::optional<EventTarget> t = TargetOfTag(elements[i].bytes);
    if (!t) continue;
    t->offset = spans[i].offset;
    t->length = spans[i].length;
    targets.push_back(std::move(*t));
  }
  return targets;
}

bool MatchesHandled(std::string_view name, std::span<const std::string> handled) {
  // A glob with "*": the usual walk that goes back to the last star (linear in the name for a
  // pattern with one star, as such lists hold).
  const auto matches = [](std::string_view n, std::string_view p) {
    std::size_t i = 0, j = 0, star = std::string_view::npos, from = 0;
    while (i < n.size()) {
      if (j < p.size() && p[j] == '*') {
        star = j++;
        from = i;
      } else if (j < p.size() && p[j] == n[i]) {
        ++i;
        ++j;
      } else if (star != std::string_view::npos) {
        j = star + 1;
        i = ++from;
      } else {
        return false;
      }
    }
    while (j < p.size() && p[j] == '*') ++j;
    return j == p.size();
  };
  return std::any_of(handled.begin(), handled.end(),
                     [&](const std::string& p) { return matches(name, p); });
}

EventIndex::EventIndex(std::span<const dialects::Definition> definitions,
                       std::vector<std::string> handled)
    : handled_(std::move(handled)) {
  for (const dialects::Definition& d : definitions) defined_.push_back(d.name);
  std::sort(defined_.begin(), defined_.end());
  defined_.erase(std::unique(defined_.begin(), defined_.end()), defined_.end());
}

bool EventIndex::Defines(std::string_view name) const {
  return std::binary_search(defined_.begin(), defined_.end(), name);
}

void EventIndex::LearnConvention(std::span<const EventTarget> targets) {
  std::set<std::string_view> ids;
  for (const EventTarget& t : targets)
    if ((t.via == Via::kChoice || t.via == Via::kWholeChoice) && t.judged && t.comma_id.empty() &&
        !IsEventName(t.name))
      ids.insert(t.name);
  prefixes_.clear();
  std::string name;
  for (const std::string_view prefix : kChoicePrefixes) {
    std::size_t shown = 0;
    for (const std::string_view id : ids) {
      name.assign(prefix);
      name += id;
      shown += Defines(name);
    }
    if (shown >= 2) prefixes_.emplace_back(prefix);
  }
}

std::optional<Finding> EventIndex::Judge(const EventTarget& t) const {
  if (!t.judged) return std::nullopt;
  if (!t.comma_id.empty()) {
    return MakeFinding(t, "the label holds a comma, so '" + InUtf8(t.comma_id) +
                              "' is taken for the choice's ID and " + InUtf8(t.name) +
                              " for its first reference; put the label in double quotes "
                              "(\\q[\"label, more\"," +
                              InUtf8(t.name) + "]) or leave the comma out");
  }
  if (Defines(t.name) || Handled(t.name)) return std::nullopt;
  const bool choice = t.via == Via::kChoice || t.via == Via::kWholeChoice;
  if (choice && !IsEventName(t.name)) {
    // A plain ID reaches OnChoiceSelect; it is judged only where the ghost shows how it answers.
    if (prefixes_.empty()) return std::nullopt;
    std::string name;
    for (const std::string& prefix : prefixes_)
      if (Defines(name.assign(prefix).append(t.name))) return std::nullopt;
    std::string message = "the choice ID " + InUtf8(t.name) +
                          " reaches OnChoiceSelect, and the ghost answers its choice IDs with a "
                          "function named " +
                          (prefixes_.front().empty() ? std::string("like the ID")
                                                     : "\"" + prefixes_.front() + "ID\"") +
                          ", but no dictionary defines " + prefixes_.front() + InUtf8(t.name);
    return MakeFinding(t, std::move(message) + std::string(kDefineOrList));
  }
  return MakeFinding(t, std::string(ViaText(t.via)) + InUtf8(t.name) +
                            ", which no dictionary of the ghost defines, so nothing answers it" +
                            std::string(kDefineOrList));
}

std::unique_ptr<GhostPass> EventTargetsPass(std::vector<dialects::Definition> definitions,
                                            std::span<const dialects::Dictionary> dictionaries,
                                            std::vector<std::string> handled) {
  for (dialects::Definition& d : definitions)
    if (dictionaries[d.dictionary].encoding == dialects::TextEncoding::kUtf8)
      d.name = InCp932(std::move(d.name));
  for (std::string& h : handled) h = InCp932(std::move(h));
  return std::make_unique<TargetsPass>(std::move(definitions), std::move(handled));
}

}  // namespace ssp
