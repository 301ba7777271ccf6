// Going between a ghost's events: from a raise to the definition, from either to every raise,
// and the functions and talks of a dictionary or of the open documents' ghosts. The session
// knows the events; this file only places them in the protocol's positions.
#include <algorithm>
#include <optional>
#include <set>

#include "ghost_events.h"
#include "protocol.h"
#include "server.h"
#include "text_encoding.h"

namespace ssp::lsp {

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The event that the tag of a plain script (UTF-8) raises.
std::string EventOfScriptTag(std::string_view tag) {
  std::vector<EncodingProblem> unused;  // a character without a form names no event
  const std::string cp932 = IsAscii(tag) ? std::string(tag) : Utf8ToCp932(tag, unused);
  return RaisedEventOf(cp932).value_or("");
}

int KindOf(const GhostEvents::Defined& d) { return d.event ? kSymbolEvent : kSymbolFunction; }

// Places in a ghost's dictionaries as the protocol's positions: one walk over a dictionary for
// places that come in its file order (a place before the last one walks again from the start).
class GhostPlacer {
 public:
  GhostPlacer(const GhostEventsRead& ghost, PositionEncoding encoding)
      : ghost_(ghost), encoding_(encoding), uris_(ghost.paths.size()) {}

  Position At(std::size_t dictionary, std::size_t offset) {
    if (!walker_ || dictionary != dictionary_ || offset < last_)
      walker_.emplace(ghost_.texts[dictionary], encoding_);
    dictionary_ = dictionary;
    last_ = offset;
    return walker_->At(offset);
  }
  // The same place again (the tag of a macro's text, at every use of the macro) is the range
  // placed last, not a walk from the start.
  Range RangeOf(const DictionaryPlace& at) {
    if (placed_ && at.dictionary == last_place_.dictionary && at.offset == last_place_.offset &&
        at.length == last_place_.length)
      return last_range_;
    const Position start = At(at.dictionary, at.offset);
    last_range_ = {start, At(at.dictionary, at.offset + at.length)};
    last_place_ = at;
    placed_ = true;
    return last_range_;
  }
  Location LocationOf(const DictionaryPlace& at) {
    std::string& uri = uris_[at.dictionary];
    if (uri.empty()) uri = UriOfPath(ghost_.paths[at.dictionary].string());
    return {uri, RangeOf(at)};
  }

 private:
  const GhostEventsRead& ghost_;
  PositionEncoding encoding_;
  std::vector<std::string> uris_;
  std::optional<PositionWalker> walker_;
  std::size_t dictionary_ = 0, last_ = 0;
  bool placed_ = false;
  DictionaryPlace last_place_;
  Range last_range_;
};

}  // namespace

Server::EventsAt Server::EventsFor(const std::string& uri) {
  EventsAt at;
  const std::optional<std::string> path = PathOfUri(uri);
  if (!path) return at;
  const DocumentSetup setup = SetupFor(uri);
  open_texts_ = OpenTexts();
  try {
    at.ghost = Session().EventsOf(*path, setup.file, &at.dictionary);
  } catch (const std::exception&) {
    // A pattern set that the parse refuses: the document's diagnostics say so.
    at.ghost = nullptr;
  }
  open_texts_.clear();
  return at;
}

std::string Server::EventNameAt(OpenDocument& open, const EventsAt& at, Position position) {
  const std::size_t offset = OffsetOf(open.text, position, encoding_);
  if (at.dictionary) return std::string(at.ghost->events.NameAt(*at.dictionary, offset));
  // A plain script of the ghost: the tag under the cursor, or the one that ends right before it.
  if (!open.analysed) Analyse(open);
  for (const ElementSpan& span : open.spans) {
    if (span.offset > offset) break;
    if (span.kind == ElementKind::kTag && offset <= std::size_t{span.offset} + span.length)
      return EventOfScriptTag(std::string_view(open.text).substr(span.offset, span.length));
  }
  return {};
}

namespace {

// The locations of the definitions of the event name, appended to out.
void AppendDefinitions(const GhostEventsRead& ghost, const std::string& name, GhostPlacer& placer,
                       Json& out) {
  for (const GhostEvents::Defined& d : ghost.events.defined)
    if (d.name == name) out.push_back(ToJson(placer.LocationOf(d.name_at)));
}

}  // namespace

Json Server::Definition(const Json& params) {
  const TextDocumentPositionParams read = ReadTextDocumentPositionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const EventsAt at = EventsFor(open.uri);
  if (at.ghost == nullptr) return nullptr;
  const std::string name = EventNameAt(open, at, read.position);
  if (name.empty()) return nullptr;
  GhostPlacer placer(*at.ghost, encoding_);
  Json out = Json::array();
  AppendDefinitions(*at.ghost, name, placer, out);
  return out.empty() ? Json(nullptr) : out;
}

Json Server::References(const Json& params) {
  const ReferenceParams read = ReadReferenceParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const EventsAt at = EventsFor(open.uri);
  if (at.ghost == nullptr) return nullptr;
  const std::string name = EventNameAt(open, at, read.position);
  if (name.empty()) return nullptr;
  GhostPlacer placer(*at.ghost, encoding_);
  Json out = Json::array();
  if (read.include_declaration) AppendDefinitions(*at.ghost, name, placer, out);
  for (const GhostEvents::Raised& r : at.ghost->events.raised)
    if (r.name == name) out.push_back(ToJson(placer.LocationOf(r.at)));
  return out;
}

Json Server::DocumentSymbols(const Json& params) {
  OpenDocument& open = DocumentAt(ReadDocumentUri(params));
  const EventsAt at = EventsFor(open.uri);
  std::vector<DocumentSymbol> symbols;
  if (at.ghost != nullptr && at.dictionary) {
    // One walk over the document places every header: they are in file order, one after the
    // other.
    GhostPlacer placer(*at.ghost, encoding_);
    for (const GhostEvents::Defined& d : at.ghost->events.defined) {
      if (d.name_at.dictionary != *at.dictionary) continue;
      const std::size_t k = d.header.dictionary;
      const Position start = placer.At(k, d.header.offset);
      const Range name = placer.RangeOf(d.name_at);
      const Position end = placer.At(k, d.header.offset + d.header.length);
      symbols.push_back({d.name, KindOf(d), {start, end}, name});
    }
  }
  return ToJson(symbols);
}

Json Server::WorkspaceSymbols(const Json& params) {
  const std::string_view query = ReadWorkspaceSymbolQuery(params);
  std::vector<WorkspaceSymbol> symbols;
  std::set<std::filesystem::path> ghosts;  // each ghost's events once
  for (const auto& [uri, open] : documents_) {
    const EventsAt at = EventsFor(uri);
    if (at.ghost == nullptr || !ghosts.insert(at.ghost->master).second) continue;
    GhostPlacer placer(*at.ghost, encoding_);
    for (const GhostEvents::Defined& d : at.ghost->events.defined)
      if (MatchesSymbolQuery(d.name, query))
        symbols.push_back({d.name, KindOf(d), placer.LocationOf(d.name_at)});
  }
  return ToJson(symbols);
}

}  // namespace ssp::lsp
