// The rules of `ssparse check`, by id: what a finding is about. The dialects name the rule of
// their own remarks with it, the checker's table (authoring/check/rules.h) gives each its name,
// severity and texts. Ids are in the order --help lists the rules.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace ssp::language {

enum class RuleId : std::uint8_t {
  kUnknownTag,
  kZeroByte,
  kEncoding,
  kUnclosedParameter,
  kTagShape,
  kEmptyChoice,
  kUnknownCommand,
  kOneDigit,
  kFullwidthCharacter,
  kMissingBracket,
  kFullwidthBackslash,
  kUnknownMeta,
  kVerbatimExpression,
  kChoiceLabel,
  kUnclosedCall,
  kOpenSection,
  kPatternSyntax,
  kPatternBlank,
  kPatternEmpty,
  kPatternCode,
  kPatternMetaPercent,
  kPatternUnreachable,
  kSurfacesUnclosedBlock,
  kSurfacesBraceOnNameLine,
  kSurfacesMissingPicture,
  kSurfacesUnknownReference,
  kSurfacesMixedAnimationForms,
  kSurfacesUnknownWord,
  kSurfacesDuplicateSurface,
  kUnknownSurface,
  kUnknownAnimation,
  kUnknownBindPart,
  kUnknownShell,
  kUnknownEvent,
};

// How many rules there are: one past the last id.
inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(RuleId::kUnknownEvent) + 1;

// A set of rules, such as those that are on.
class RuleSet {
 public:
  // Every rule.
  static RuleSet All() { return RuleSet(std::bitset<kRuleCount>().set()); }
  // No rule.
  static RuleSet None() { return RuleSet({}); }

  bool Has(RuleId id) const { return bits_.test(static_cast<std::size_t>(id)); }
  void Add(RuleId id) { bits_.set(static_cast<std::size_t>(id)); }
  void Remove(RuleId id) { bits_.reset(static_cast<std::size_t>(id)); }
  // The rules in either set.
  RuleSet operator|(const RuleSet& other) const { return RuleSet(bits_ | other.bits_); }
  // The rules in both sets.
  RuleSet operator&(const RuleSet& other) const { return RuleSet(bits_ & other.bits_); }
  bool operator==(const RuleSet&) const = default;

 private:
  explicit RuleSet(std::bitset<kRuleCount> bits) : bits_(bits) {}
  std::bitset<kRuleCount> bits_;
};

}  // namespace ssp::language
