// The machine-read forms `ssparse check` writes them in: SARIF 2.1.0
// for code-scanning services, GitHub Actions' workflow commands, the per-rule counts of
// --statistics and the texts of --explain.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check_config.h"
#include "checker.h"
#include "finding_lines.h"
#include "script_source.h"

namespace ssp {

// text with "%", CR and LF written as GitHub's workflow commands read them (%25, %0D, %0A), for
// a message.
std::string GithubEscapeData(std::string_view text);
// The same and ":" and "," too (%3A, %2C), for a property such as the file name.
std::string GithubEscapeProperty(std::string_view text);
// "::error file=PATH,line=L,col=C,endLine=L,endColumn=C,title=RULE::MESSAGE" and a line end.
std::string FindingGithub(const std::string& path, const Finding& f, const FindingPlace& place);

// path as a URI reference: every byte but letters, digits, "-._~/" percent-encoded; an absolute
// path as a file: URI. A Windows path gets "/" between folders.
std::string PathUri(std::string_view path);

// A SARIF 2.1.0 log of one run, written as findings come: the tool with every rule and its help
// first, then a result per finding.
class SarifWriter {
 public:
  // The log up to its first result.
  static std::string Begin(std::string_view version);
  // One result (ruleId, level, message, the region in lines and columns and in bytes, and the
  // fix where the finding has one).
  std::string Result(const std::string& path, const Finding& f, const FindingPlace& place);
  // The end of the log.
  static std::string End();

 private:
  bool first_ = true;
};

// What --explain prints of rule: what it finds, why that matters, an example and its fix.
std::string RuleExplanation(const Rule& rule);

// Findings counted by rule, and the lines of --statistics: the count, the severity and the
// rule, most frequent first.
class RuleCounts {
 public:
  void Add(const Finding& f);
  std::string Lines() const;
  bool empty() const { return counts_.empty(); }

 private:
  struct Count {
    std::size_t errors = 0, warnings = 0;
  };
  std::map<std::string_view, Count> counts_;  // by name, the order of the lines at equal counts
};

}  // namespace ssp
