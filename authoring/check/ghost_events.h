// The events of a ghost as places in its dictionaries: where each event, function or talk is
// defined, and where the scripts raise an event (\![raise], \![embed], \![timerraise]) or a
// choice selects one (an ID that begins with "On"). The report lists them by line; an editor
// goes from one place to the other.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check_file.h"
#include "dialect.h"
#include "event_targets.h"

namespace ssp {

// A run of bytes of one of the dictionaries, as the dialect was handed them.
struct DictionaryPlace {
  std::size_t dictionary = 0;
  std::size_t offset = 0, length = 0;
};

struct GhostEvents {
  struct Defined {
    std::string name;         // UTF-8
    DictionaryPlace name_at;  // the name as written
    // Its header: from the name (or its line's start) to the line's end or the next definition.
    DictionaryPlace header;
    bool event = false;  // the name begins with "On": the baseware may raise it
  };
  struct Raised {
    std::string name;    // UTF-8
    DictionaryPlace at;  // the tag that raises it
    EventTarget::Via via = EventTarget::Via::kRaise;
  };
  std::vector<Defined> defined;  // in dictionary and then file order
  std::vector<Raised> raised;    // in dictionary and then script order

  // The definition or raise whose place in dictionary holds offset (its end counted, so that a
  // cursor right after a name is on it); null for none.
  const Defined* DefinitionAt(std::size_t dictionary, std::size_t offset) const;
  const Raised* RaisedAt(std::size_t dictionary, std::size_t offset) const;
  // The name of the event at offset of dictionary: a definition's or a raise's; empty for none.
  std::string_view NameAt(std::size_t dictionary, std::size_t offset) const;
  bool Defines(std::string_view name) const;
};

// Gathers a ghost's events from what its dialect read: the definitions first, then each script,
// whose tags it reads; the report also reads those tags for what it counts.
class GhostEventCollector {
 public:
  // Called with each tag of a script (code page 932), in script order.
  using TagVisitor = std::function<void(std::string_view tag)>;

  // dictionaries must outlive the collector.
  explicit GhostEventCollector(std::span<const dialects::Dictionary> dictionaries);

  void Definitions(std::vector<dialects::Definition> definitions);
  // The raises of script, parsed by elements_of; visit, when given, sees every tag.
  void Script(const dialects::Script& script, const ScriptElementsOf& elements_of,
              const TagVisitor& visit = {});

  // The raises gathered so far, in script order.
  std::vector<GhostEvents::Raised>& Raised() { return events_.raised; }
  GhostEvents Take() { return std::move(events_); }

 private:
  std::span<const dialects::Dictionary> dictionaries_;
  GhostEvents events_;
};

// The events of dictionaries as reading found them (one read of the dialect), every script
// parsed by elements_of. What elements_of raises reaches the caller.
GhostEvents CollectGhostEvents(std::span<const dialects::Dictionary> dictionaries,
                               dialects::Reading reading, const ScriptElementsOf& elements_of);

// The event that a tag (code page 932) raises or that its choice selects, in UTF-8: a name
// written out (not computed, no script or address) and, for a choice, one that begins with "On";
// none for any other tag.
std::optional<std::string> RaisedEventOf(std::string_view tag, EventTarget::Via* via = nullptr);

// Whether name matches query as a symbol search does: query's characters in name in their order,
// ASCII letters without case; an empty query matches every name.
bool MatchesSymbolQuery(std::string_view name, std::string_view query);

// A name of a dictionary of that encoding, or of a script (code page 932), in UTF-8.
std::string NameInUtf8(std::string name, dialects::TextEncoding encoding);

}  // namespace ssp
