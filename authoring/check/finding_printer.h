// What `ssparse check` writes: each file's findings in the chosen form, then, for people, the
// counts per rule and the counts line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "finding_lines.h"
#include "machine_forms.h"

namespace ssp {

enum class CheckFormat { kText, kJsonl, kSarif, kGithub };
// "text", "jsonl", "sarif" or "github"; none for any other name.
std::optional<CheckFormat> CheckFormatNamed(std::string_view name);

// Writes findings as they come, file by file, counting them. Findings reach it at their levels
// (rules that are off left out), and it places those it prints in their file.
class FindingPrinter {
 public:
  using Sink = void (*)(std::string_view bytes);

  // out takes the findings and counts; notes takes what does not belong in a machine-read
  // document (--statistics beside jsonl, SARIF or annotations). At most max_per_file findings
  // of a file are printed (0: all); the rest are counted.
  FindingPrinter(Sink out, Sink notes, CheckFormat format, ReportStyle style,
                 std::size_t max_per_file, std::string_view version);

  // The findings of the file named name, whose text is source (none: placed at 1:1), columns
  // counted in unit.
  void Print(const std::string& name, const std::vector<Finding>& found, const SourceText* source,
             ColumnUnit unit);

  // The end: with statistics the counts per rule, then the counts line (text) or the end of the
  // SARIF log.
  void Finish(CheckCounts counts, bool statistics);

  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return warnings_; }

 private:
  Sink out_, notes_;
  CheckFormat format_;
  ReportStyle style_;
  std::size_t max_per_file_;
  SarifWriter sarif_;
  RuleCounts by_rule_;
  std::size_t errors_ = 0, warnings_ = 0;
};

}  // namespace ssp
