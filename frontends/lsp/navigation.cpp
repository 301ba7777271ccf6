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

Range Server::RangeIn(const GhostEventsRead& ghost, const DictionaryPlace& at) const {
  PositionWalker walker(ghost.texts[at.dictionary], encoding_);
  const Position start = walker.At(at.offset);
  return {start, walker.At(at.offset + at.length)};
}

Location Server::LocationOf(const GhostEventsRead& ghost, const DictionaryPlace& at) const {
  return {UriOfPath(ghost.paths[at.dictionary].string()), RangeIn(ghost, at)};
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

Json Server::Definition(const Json& params) {
  const TextDocumentPositionParams read = ReadTextDocumentPositionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const EventsAt at = EventsFor(open.uri);
  if (at.ghost == nullptr) return nullptr;
  const std::string name = EventNameAt(open, at, read.position);
  if (name.empty()) return nullptr;
  Json out = Json::array();
  for (const GhostEvents::Defined& d : at.ghost->events.defined)
    if (d.name == name) out.push_back(ToJson(LocationOf(*at.ghost, d.name_at)));
  return out.empty() ? Json(nullptr) : out;
}

Json Server::References(const Json& params) {
  const ReferenceParams read = ReadReferenceParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const EventsAt at = EventsFor(open.uri);
  if (at.ghost == nullptr) return nullptr;
  const std::string name = EventNameAt(open, at, read.position);
  if (name.empty()) return nullptr;
  Json out = Json::array();
  if (read.include_declaration)
    for (const GhostEvents::Defined& d : at.ghost->events.defined)
      if (d.name == name) out.push_back(ToJson(LocationOf(*at.ghost, d.name_at)));
  for (const GhostEvents::Raised& r : at.ghost->events.raised)
    if (r.name == name) out.push_back(ToJson(LocationOf(*at.ghost, r.at)));
  return out;
}

Json Server::DocumentSymbols(const Json& params) {
  OpenDocument& open = DocumentAt(ReadDocumentUri(params));
  const EventsAt at = EventsFor(open.uri);
  std::vector<DocumentSymbol> symbols;
  if (at.ghost != nullptr && at.dictionary) {
    // One walk over the document places every header: they are in file order.
    const std::string& text = at.ghost->texts[*at.dictionary];
    std::optional<PositionWalker> walker;
    walker.emplace(text, encoding_);
    std::size_t last = 0;
    for (const GhostEvents::Defined& d : at.ghost->events.defined) {
      if (d.name_at.dictionary != *at.dictionary) continue;
      if (d.header.offset < last) walker.emplace(text, encoding_);  // two on one line
      last = d.header.offset + d.header.length;
      const Position start = walker->At(d.header.offset);
      const Position name_start = walker->At(d.name_at.offset);
      const Position name_end = walker->At(d.name_at.offset + d.name_at.length);
      const Position end = walker->At(d.header.offset + d.header.length);
      symbols.push_back({d.name, KindOf(d), {start, end}, {name_start, name_end}});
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
    for (const GhostEvents::Defined& d : at.ghost->events.defined)
      if (MatchesSymbolQuery(d.name, query))
        symbols.push_back({d.name, KindOf(d), LocationOf(*at.ghost, d.name_at)});
  }
  return ToJson(symbols);
}

}  // namespace ssp::lsp
