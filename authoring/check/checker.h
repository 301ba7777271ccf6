// What `ssparse check` finds in a script from the elements that the plug-in returned, and in
// pattern files from their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "element_kinds.h"
#include "rules.h"
#include "script_source.h"

namespace ssp {

using ElementKind = ssp::language::ElementKind;

struct Element {
  std::string bytes;  // code page 932, as the plug-in returned it
  ElementKind kind;
};

// A script's elements without a copy of their bytes: each one's kind and its place in the code
// page 932 text that was parsed (12 bytes an element, where an Element costs 40 and more). An
// element that is not the text's next bytes (a text run whose escape pairs the plug-in collapsed
// or whose percent signs it widened) keeps its own bytes, and so does every one after it.
class ScriptElements {
 public:
  // The elements of script, which must outlive them; raises std::length_error from 4 GiB on.
  explicit ScriptElements(std::string_view script);
  // The elements as lean as script allows.
  static ScriptElements From(std::string_view script, const std::vector<Element>& elements);

  // Appends the next element that the parser returned.
  void Add(std::string_view bytes, ElementKind kind);
  void Reserve(std::size_t n) { items_.reserve(n); }

  std::size_t size() const { return items_.size(); }
  std::string_view Bytes(std::size_t i) const;
  ElementKind Kind(std::size_t i) const { return items_[i].kind; }
  // Whether element i is a place in the script rather than bytes of its own.
  bool InScript(std::size_t i) const { return !items_[i].own; }
  // A copy of every element, for the readers of a dialect.
  std::vector<Element> ToElements() const;

 private:
  struct Item {
    std::uint32_t offset, length;  // in the script, or in own_
    ElementKind kind;
    bool own;
  };
  static_assert(sizeof(Item) == 12);
  std::string_view script_;
  // Where the next element begins while every one is in the script; npos after one that is not.
  std::size_t next_ = 0;
  std::vector<Item> items_;
  std::string own_;
};

// Where an element stands in the file, and its kind: what a front end keeps of each element.
struct ElementSpan {
  std::uint32_t offset, length;
  ElementKind kind;
};

// A change to the file that fixes a finding: length bytes at offset replaced by replacement,
// bytes in the file's own encoding. A safe edit keeps what the script shows where it was meant
// as written (--fix applies those); any other is only offered.
struct Edit {
  std::size_t offset = 0, length = 0;
  std::string replacement;
  bool safe = false;
};

struct Finding {
  Severity severity;
  RuleId rule;
  std::string message;                 // English, UTF-8, on one line
  std::size_t offset = 0, length = 0;  // in the file; placed in lines by whoever shows it
  std::string text;                    // the file's text at the place, UTF-8
  std::optional<Edit> edit;
  // The "did you mean" of the message as a replacement of the word (never safe: it changes what
  // the script does); none when the message suggests nothing.
  std::optional<Edit> suggestion;
  // About text that may be data rather than a script: at most a warning, whatever its rule's
  // level.
  bool in_doubt = false;
};

// The findings that a caller will use: the first max of them in file order (0: every one), of
// the rules in shown only. A check under a limit gives exactly the findings that come first
// without it, and builds none that would come after them, nor any of a rule not shown.
struct FindingLimit {
  std::size_t max = 0;
  RuleSet shown = RuleSet::All();

  bool Shows(RuleId rule) const { return shown.Has(rule); }
  // The first max of findings (in file order) whose rule is shown.
  std::vector<Finding> Cut(std::vector<Finding> findings) const;
};

// The findings of one script: error elements, parameters left unclosed after a tag, parameters
// that run on into what looks like script, percent signs that begin no meta word but a word,
// and paired section tags left open. Inside \_? and \_! sections, which show their content as
// it is written, nothing is a finding but the section left open. In file order, under limit.
// spans, when given, gets where each element stands in the file (a file under 4 GiB).
std::vector<Finding> CheckScript(const SourceText& source, const std::vector<Element>& elements,
                                 ScanSwitches switches, std::vector<ElementSpan>* spans = nullptr,
                                 const FindingLimit& limit = {});
std::vector<Finding> CheckScript(const SourceText& source, const ScriptElements& elements,
                                 ScanSwitches switches, std::vector<ElementSpan>* spans = nullptr,
                                 const FindingLimit& limit = {});

// The findings of a tag (tags) or meta pattern file read as source: blanks at either end of a
// line, "%" before a letter that is no code, a meta line that begins with "%", and a line that
// an earlier one always wins against. In file order.
std::vector<Finding> CheckPatternFile(const SourceText& source, bool tags,
                                      const RuleSet& shown = RuleSet::All());

// The encoding findings of source: every place that is no character of the file's encoding,
// and, when the script is meant for code page 932, every character that has no form there.
// In file order, of the rules in shown.
std::vector<Finding> EncodingFindings(const SourceText& source,
                                      const std::vector<EncodingProblem>& problems,
                                      bool meant_for_cp932, const RuleSet& shown = RuleSet::All());

// A finding for each zero byte of source, at the file offsets given (in increasing order).
std::vector<Finding> ZeroByteFindings(const SourceText& source,
                                      const std::vector<std::size_t>& offsets,
                                      const RuleSet& shown = RuleSet::All());

// A finding for a file that cannot be checked at all, at its start: what it is and how to save
// it instead.
Finding WholeFileFinding(const SourceText& source, RuleId rule, std::string message);

}  // namespace ssp
