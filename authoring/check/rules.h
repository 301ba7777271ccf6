// The rules of `ssparse check` as data: one table with, for each rule, its id, the name users
// write and read (ssparse.toml, options, every output format), its default severity and what
// --help and --explain say of it. Code tells rules apart by id; names are looked up only where a
// user writes or reads one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rule_id.h"

namespace ssp {

using ssp::language::kRuleCount;
using ssp::language::RuleId;
using ssp::language::RuleSet;

enum class Severity : std::uint8_t { kError, kWarning };

// One rule: what it finds (one line), why it matters, an example (script text, UTF-8) and the
// example fixed.
struct Rule {
  RuleId id;
  const char* name;
  Severity severity;
  const char* what;
  const char* why;
  const char* example;
  const char* fixed;
};

// Every rule, in the order of their ids (the order --help lists them).
std::span<const Rule> Rules();
// The rule with that id.
const Rule& RuleOf(RuleId id);
// The name users write for the rule, such as "unknown-tag".
std::string_view RuleName(RuleId id);
// The rule of that name; none for any other name (also "all").
std::optional<RuleId> RuleNamed(std::string_view name);
// What is wrong with a name that is no rule, and how to write it: `unknown rule "NAME"; did you
// mean "NEAR"?` where a rule's name is a small edit away, else the list of names ("all" first).
std::string UnknownRuleMessage(std::string_view name);

}  // namespace ssp
