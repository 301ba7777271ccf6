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
#include "script_source.h"

namespace ssp {

using ElementKind = ssp::language::ElementKind;

struct Element {
  std::string bytes;  // code page 932, as the plug-in returned it
  ElementKind kind;
};

enum class Severity : std::uint8_t { kError, kWarning };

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
  std::string rule;                    // a short name, such as "unknown-tag"
  std::string message;                 // English, UTF-8, on one line
  std::size_t offset = 0, length = 0;  // in the file
  TextPosition at{1, 1};
  TextPosition end{1, 1};  // just after the finding (a place of its own where it is empty)
  std::string text;        // the file's text at the place, UTF-8
  std::optional<Edit> edit;
};

// The rules, each with its severity, in the order --help lists them, and what --explain says
// of each: why it matters, an example (script text, UTF-8) and the example fixed.
struct Rule {
  const char* name;
  Severity severity;
  const char* what;
  const char* why;
  const char* example;
  const char* fixed;
};
const std::vector<Rule>& Rules();

// The findings that a caller will use: the first max of them in file order (0: every one),
// counting only those whose rule shown takes (every rule where it is empty). A check under a
// limit gives exactly the findings that come first without it, and builds none that would come
// after them: nothing counts those.
struct FindingLimit {
  std::size_t max = 0;
  std::function<bool(std::string_view rule)> shown;

  bool Shows(std::string_view rule) const { return !shown || shown(rule); }
  // The first max of findings (in file order) whose rule is shown.
  std::vector<Finding> Cut(std::vector<Finding> findings) const;
};

// The findings of one script: error elements, parameters left unclosed after a tag, parameters
// that run on into what looks like script, percent signs that begin no meta word but a word,
// and paired section tags left open. Inside \_? and \_! sections, which show their content as
// it is written, nothing is a finding but the section left open. In file order, under limit.
// places, when given, gets where each element stands in the file.
std::vector<Finding> CheckScript(const SourceText& source, const std::vector<Element>& elements,
                                 ScanSwitches switches, std::vector<ElementPlace>* places = nullptr,
                                 const FindingLimit& limit = {});

// The findings of a tag (tags) or meta pattern file read as source: blanks at either end of a
// line, "%" before a letter that is no code, a meta line that begins with "%", and a line that
// an earlier one always wins against. In file order.
std::vector<Finding> CheckPatternFile(const SourceText& source, bool tags);

// The encoding findings of source: every place that is no character of the file's encoding,
// and, when the script is meant for code page 932, every character that has no form there.
// In file order.
std::vector<Finding> EncodingFindings(const SourceText& source,
                                      const std::vector<EncodingProblem>& problems,
                                      bool meant_for_cp932);

// A finding for each zero byte of source, at the file offsets given (in increasing order).
std::vector<Finding> ZeroByteFindings(const SourceText& source,
                                      const std::vector<std::size_t>& offsets);

// A finding for a file that cannot be checked at all, at its start: what it is and how to save
// it instead.
Finding WholeFileFinding(const SourceText& source, std::string_view rule, std::string message);

}  // namespace ssp
