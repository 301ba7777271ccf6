#include "ghost_events.h"

#include <algorithm>
#include <utility>

#include "script_source.h"
#include "text_encoding.h"

namespace ssp {

namespace {

using dialects::TextEncoding;

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool Holds(const DictionaryPlace& at, std::size_t dictionary, std::size_t offset) {
  return at.dictionary == dictionary && at.offset <= offset && offset <= at.offset + at.length;
}

// The ends of the lines that definitions stand on, without the blanks before the line end. The
// definitions of a dictionary come in file order, so the line found for one holds the next ones
// on it: many definitions on one long line cost one search of it.
class LineEnds {
 public:
  explicit LineEnds(std::string_view bytes) : bytes_(bytes) {}

  std::size_t At(std::size_t offset) {
    if (offset < from_ || offset > end_) {
      from_ = offset;
      end_ = std::min(bytes_.find_first_of("\r\n", offset), bytes_.size());
      trimmed_ = end_;
      while (trimmed_ > offset && (bytes_[trimmed_ - 1] == ' ' || bytes_[trimmed_ - 1] == '\t'))
        --trimmed_;
    }
    return std::max(offset, trimmed_);
  }

 private:
  std::string_view bytes_;
  std::size_t from_ = 1, end_ = 0;  // [from_, end_] holds no line end but at end_; none yet
  std::size_t trimmed_ = 0;
};

// Where the name stands in its header: at its start, or among its first bytes (after a mark
// such as Satori's), else the whole header (a name that the dialect wrote differently).
DictionaryPlace NameIn(std::string_view bytes, const DictionaryPlace& header,
                       std::string_view name) {
  constexpr std::size_t kMarkBytes = 16;  // the search stays short on a long line
  const std::string_view start =
      bytes.substr(header.offset, std::min(header.length, name.size() + kMarkBytes));
  const std::size_t at = start.find(name);
  if (name.empty() || at == std::string_view::npos) return header;
  return {header.dictionary, header.offset + at, name.size()};
}

// The bytes of the dictionary that [offset, offset + length) of a script's text come from.
DictionaryPlace InDictionary(const dialects::Script& script, std::size_t offset,
                             std::size_t length) {
  const std::vector<std::uint32_t>& origin = script.origin;
  if (offset >= origin.size()) return {script.dictionary, origin.empty() ? 0 : origin.back(), 0};
  const std::size_t begin = origin[offset];
  const std::size_t last = offset + length == 0 ? offset : offset + length - 1;
  const std::size_t end = std::size_t{origin[std::min(last, origin.size() - 1)]} + 1;
  return {script.dictionary, begin, end > begin ? end - begin : 0};
}

}  // namespace

std::string NameInUtf8(std::string name, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8 || IsAscii(name)) return name;
  std::vector<EncodingProblem> unused;  // a byte that is no character is shown escaped
  const std::size_t size = name.size();
  return DecodeSource(std::move(name), EncodingChoice::kCp932, unused).Utf8At(0, size);
}

std::optional<std::string> RaisedEventOf(std::string_view tag, EventTarget::Via* via) {
  std::optional<EventTarget> target = TargetOfTag(tag);
  if (!target || !target->judged) return std::nullopt;
  const bool choice =
      target->via == EventTarget::Via::kChoice || target->via == EventTarget::Via::kWholeChoice;
  if (choice && !IsEventName(target->name)) return std::nullopt;
  if (via != nullptr) *via = target->via;
  return NameInUtf8(std::move(target->name), TextEncoding::kCp932);
}

bool MatchesSymbolQuery(std::string_view name, std::string_view query) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::size_t q = 0;
  for (std::size_t i = 0; i < name.size() && q < query.size(); ++i)
    q += lower(name[i]) == lower(query[q]);
  return q == query.size();
}

const GhostEvents::Defined* GhostEvents::DefinitionAt(std::size_t dictionary,
                                                      std::size_t offset) const {
  for (const Defined& d : defined)
    if (Holds(d.name_at, dictionary, offset)) return &d;
  return nullptr;
}

const GhostEvents::Raised* GhostEvents::RaisedAt(std::size_t dictionary, std::size_t offset) const {
  for (const Raised& r : raised)
    if (Holds(r.at, dictionary, offset)) return &r;
  return nullptr;
}

std::string_view GhostEvents::NameAt(std::size_t dictionary, std::size_t offset) const {
  if (const Defined* d = DefinitionAt(dictionary, offset)) return d->name;
  if (const Raised* r = RaisedAt(dictionary, offset)) return r->name;
  return {};
}

bool GhostEvents::Defines(std::string_view name) const {
  return std::any_of(defined.begin(), defined.end(),
                     [&](const Defined& d) { return d.name == name; });
}

GhostEventCollector::GhostEventCollector(std::span<const dialects::Dictionary> dictionaries)
    : dictionaries_(dictionaries) {}

void GhostEventCollector::Definitions(std::vector<dialects::Definition> definitions) {
  events_.defined.reserve(events_.defined.size() + definitions.size());
  std::optional<LineEnds> line_ends;
  std::size_t of_dictionary = 0;
  for (dialects::Definition& d : definitions) {
    const dialects::Dictionary& dictionary = dictionaries_[d.dictionary];
    if (!line_ends || d.dictionary != of_dictionary) line_ends.emplace(dictionary.bytes);
    of_dictionary = d.dictionary;
    const std::size_t offset = std::min(d.offset, dictionary.bytes.size());
    const DictionaryPlace header{d.dictionary, offset, line_ends->At(offset) - offset};
    // A header ends where the next definition on its line begins.
    if (!events_.defined.empty()) {
      DictionaryPlace& before = events_.defined.back().header;
      if (before.dictionary == d.dictionary && before.offset <= offset &&
          before.offset + before.length > offset)
        before.length = offset - before.offset;
    }
    const DictionaryPlace name_at = NameIn(dictionary.bytes, header, d.name);
    std::string name = NameInUtf8(std::move(d.name), dictionary.encoding);
    const bool event = IsEventName(name);
    events_.defined.push_back({std::move(name), name_at, header, event});
  }
}

void GhostEventCollector::Script(const dialects::Script& script,
                                 const ScriptElementsOf& elements_of, const TagVisitor& visit) {
  std::vector<EncodingProblem> unused;  // the checker reports them
  const SourceText source = DecodeSource(
      script.text,
      dictionaries_[script.dictionary].encoding == TextEncoding::kUtf8 ? EncodingChoice::kUtf8
                                                                       : EncodingChoice::kCp932,
      unused);
  const ScriptElements elements = elements_of(source.Cp932());
  ElementPlacer placer(source, {}, ElementPlacer::Lines::kNotCounted);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string_view bytes = elements.Bytes(i);
    const ElementKind kind = elements.Kind(i);
    const ElementPlace place = placer.Next(bytes, kind == ElementKind::kString);
    if (kind != ElementKind::kTag) continue;
    if (visit) visit(bytes);
    EventTarget::Via via = EventTarget::Via::kRaise;
    if (std::optional<std::string> name = RaisedEventOf(bytes, &via))
      events_.raised.push_back(
          {std::move(*name), InDictionary(script, place.offset, place.length), via});
  }
}

GhostEvents CollectGhostEvents(std::span<const dialects::Dictionary> dictionaries,
                               dialects::Reading reading, const ScriptElementsOf& elements_of) {
  GhostEventCollector collector(dictionaries);
  collector.Definitions(std::move(reading.definitions));
  for (const dialects::Script& script : reading.scripts)
    if (!script.text.empty()) collector.Script(script, elements_of);
  return collector.Take();
}

}  // namespace ssp
