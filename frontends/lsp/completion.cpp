/*
 * Answers a completion request from the text of the line up to the cursor. A shell completion, if
 * there is one, ends the request; otherwise the events found in the tags of the open documents go
 * to CompletionsAt, which also tells where in the line the replaced text begins. Spans come from
 * Analyse, so a stale document is analysed before its spans are read.
 */
#include <algorithm>

#include "protocol.h"
#include "server.h"
#include "tag_help.h"

namespace ssp::lsp {

// The units of text in the negotiated encoding.
std::size_t Server::UnitsOf(std::string_view text) const {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes = 0;
    units += CharacterUnits(text, i, encoding_, bytes);
    i += bytes;
  }
  return units;
}

Json Server::Completion(const Json& params) {
  const TextDocumentPositionParams read = ReadTextDocumentPositionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const Position position = read.position;
  const std::string& text = open.text;
  const std::size_t offset = OffsetOf(text, position, encoding_);
  const std::size_t line_begin = LineOffset(text, position.line);
  const std::string_view line_before =
      std::string_view(text).substr(line_begin, offset - std::min(offset, line_begin));
  if (!open.analysed) Analyse(open);
  if (Json shell = ShellCompletion(open, position, line_before); !shell.is_null()) return shell;
  // The events that the open documents raise or offer, from their parsed tags.
  std::vector<std::string> events;
  // Analyse leaves spans empty for a dictionary or a misread text, so those add no events.
  for (auto& [uri, doc] : documents_) {
    if (!doc.analysed) Analyse(doc);
    for (const ElementSpan& s : doc.spans)
      if (s.kind == ElementKind::kTag && s.length > 3)
        EventsOfTag(std::string_view(doc.text).substr(s.offset, s.length), events);
  }
  std::size_t replace_from = line_before.size();
  const std::vector<CompletionCandidate> candidates =
      CompletionsAt(line_before, events, replace_from);
  Position from = position;
  // replace_from counts bytes but a position counts units: in UTF-16, replacing "\q[あ" (6 bytes, 4
  // units) from character 10 starts at 6.
  from.character -= std::min(from.character, UnitsOf(line_before.substr(replace_from)));
  CompletionList list{{from, position}, {}};
  list.items.reserve(candidates.size());
  for (const CompletionCandidate& c : candidates)
    list.items.push_back({c.label, c.detail, c.filter, c.snippet,
                          c.kind == CompletionKind::kEvent  ? 23
                          : c.kind == CompletionKind::kWord ? 14
                                                            : 15});
  return ToJson(list);
}

}  // namespace ssp::lsp
