// The events that scripts raise and the choices they offer, checked against what the ghost's
// dictionaries define: the baseware sends a raised event or a chosen ID to the SHIORI, and one
// that no dictionary answers does nothing, silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "dialect.h"
#include "script_source.h"

namespace ssp {

// A place in a script that names an event to raise or a choice ID to go to.
struct EventTarget {
  enum class Via : std::uint8_t {
    kRaise,       // \![raise,E,...]
    kEmbed,       // \![embed,E,...]
    kTimerRaise,  // \![timerraise,ms,repeat,E,...]
    kChoice,      // \q[label,ID,...], \q[ID][label]
    kWholeChoice  // \__q[ID,...]
  };
  Via via = Via::kRaise;
  std::string name;  // as written (code page 932), quotes taken off
  // For a choice whose label holds a comma: the text taken for the ID (name is then the first
  // reference that reads as an event).
  std::string comma_id;
  bool judged = true;  // false: a script (script:...), a URL or text computed at run time
  std::size_t offset = 0, length = 0;  // of the tag in the script's source
};

// Whether an ID reads as an event name: "On" and more.
bool IsEventName(std::string_view id);

// The target of one tag element (code page 932 bytes), if it names one.
std::optional<EventTarget> TargetOfTag(std::string_view tag);

// Every target of a script's elements, in script order, each where spans[i] places elements[i]
// (as the checker places them).
std::vector<EventTarget> TargetsIn(std::span<const Element> elements,
                                   std::span<const ElementSpan> spans);

// Whether name matches one of the handled patterns: a name as written, "*" standing for any run.
bool MatchesHandled(std::string_view name, std::span<const std::string> handled);

// What the ghost answers: the names its dictionaries define, the names handled elsewhere (a SAORI
// or plug-in, from ssparse.toml), and how it answers choice IDs that are no event names: the
// prefixes of its functions per ID ("" for a function named like the ID, "Select.",
// "OnChoiceSelect_"), where at least two of its IDs show one; none where none is shown.
class EventIndex {
 public:
  EventIndex(std::span<const dialects::Definition> definitions, std::vector<std::string> handled);

  // Reads the choice IDs of every target, which show the ghost's convention for plain IDs.
  void LearnConvention(std::span<const EventTarget> targets);

  bool Defines(std::string_view name) const;
  bool Handled(std::string_view name) const { return MatchesHandled(name, handled_); }
  const std::vector<std::string>& ChoicePrefixes() const { return prefixes_; }

  // The finding about target, if it is one: an event that nothing answers, a plain choice ID
  // that the convention does not answer, or a comma in a label.
  std::optional<Finding> Judge(const EventTarget& target) const;

 private:
  std::vector<std::string> defined_;  // sorted
  std::vector<std::string> handled_;
  std::vector<std::string> prefixes_;
};

// The unknown-event findings of the dictionaries' scripts as a whole-ghost pass (see
// check_dialect.h): what the dialect says the dictionaries define (its Definitions of them),
// the handled patterns (UTF-8, from ssparse.toml); it takes every script's targets, learns the
// ghost's convention from all of them, then judges each.
class GhostPass;
std::unique_ptr<GhostPass> EventTargetsPass(std::vector<dialects::Definition> definitions,
                                            std::span<const dialects::Dictionary> dictionaries,
                                            std::vector<std::string> handled);

}  // namespace ssp
