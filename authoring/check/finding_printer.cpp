/*
 * Turns each file's findings into text, JSON lines, SARIF or GitHub annotations and passes the
 * bytes to a sink, keeping running totals on the way. Construction already writes the start of a
 * SARIF log, so Print, once per file, has to come after it and Finish last, to close the log. The
 * error, warning and per-rule totals build up across the Print calls until Finish reports them.
 */
#include "finding_printer.h"

#include <algorithm>
#include <span>

namespace ssp {

std::optional<CheckFormat> CheckFormatNamed(std::string_view name) {
  if (name == "text") return CheckFormat::kText;
  if (name == "jsonl") return CheckFormat::kJsonl;
  if (name == "sarif") return CheckFormat::kSarif;
  if (name == "github") return CheckFormat::kGithub;
  return std::nullopt;
}

FindingPrinter::FindingPrinter(Sink out, Sink notes, CheckFormat format, ReportStyle style,
                               std::size_t max_per_file, std::string_view version)
    : out_(out), notes_(notes), format_(format), style_(style), max_per_file_(max_per_file) {
  if (format_ == CheckFormat::kSarif) out_(SarifWriter::Begin(version));
}

void FindingPrinter::Print(const std::string& name, const std::vector<Finding>& found,
                           const SourceText* source, ColumnUnit unit) {
  // Only the findings printed are placed, and the file's lines found only when there are some.
  const std::size_t shown =
      max_per_file_ == 0 ? found.size() : std::min(found.size(), max_per_file_);
  // Without a source these keep their default 1:1. The size matches the number the loop prints:
  // with a cap of 2 and 5 findings, two places, indexed by printed - 1, and three held back.
  std::vector<FindingPlace> places(shown);
  if (source != nullptr && shown != 0) {
    const LineIndex lines(source->file, source->FileCharacters(), source->text_begin);
    places = PlacesOf(lines, std::span(found).first(shown), CountOf(unit));
  }
  std::optional<SourceExcerpt> excerpt;
  if (source != nullptr && format_ == CheckFormat::kText) excerpt.emplace(*source, style_.width);
  // Machine-read forms take the name as UTF-8 (jsonl keeps its bytes in a field of its own).
  const std::string utf8_name =
      format_ == CheckFormat::kSarif || format_ == CheckFormat::kGithub ? PathAsUtf8(name) : name;
  std::string out;
  std::size_t printed = 0, held_back = 0;
  for (const Finding& f : found) {
    // Counted before the cap is tested, so held-back findings still reach the totals and the
    // per-rule counts.
    ++(f.severity == Severity::kError ? errors_ : warnings_);
    by_rule_.Add(f);
    if (max_per_file_ != 0 && printed == max_per_file_) {
      ++held_back;
      continue;
    }
    ++printed;
    switch (format_) {
      case CheckFormat::kText:
        out += FindingText(name, f, places[printed - 1], excerpt ? &*excerpt : nullptr, style_);
        break;
      case CheckFormat::kJsonl:
        out += FindingJson(name, f, places[printed - 1]);
        break;
      case CheckFormat::kSarif:
        out += sarif_.Result(utf8_name, f, places[printed - 1]);
        break;
      case CheckFormat::kGithub:
        out += FindingGithub(utf8_name, f, places[printed - 1]);
        break;
    }
    // Handing over at 64 KiB bounds the buffer for a file with many findings; it is tested after a
    // whole finding, so a chunk can run somewhat over.
    if (out.size() >= (1 << 16)) {
      out_(out);
      out.clear();
    }
  }
  if (held_back != 0 && format_ == CheckFormat::kText)
    out += name + ": " + std::to_string(held_back) + " more finding" + (held_back == 1 ? "" : "s") +
           " in this file (--max-per-file " + std::to_string(max_per_file_) + "; 0 shows all)\n";
  out_(out);
}

void FindingPrinter::Finish(CheckCounts counts, bool statistics) {
  const bool text = format_ == CheckFormat::kText;
  if (statistics) (text ? out_ : notes_)(by_rule_.Lines());
  // Replaces whatever the caller put in these two fields; the other counts pass through as given.
  counts.errors = errors_;
  counts.warnings = warnings_;
  if (text) out_(CountsLine(counts));
  if (format_ == CheckFormat::kSarif) out_(SarifWriter::End());
}

}  // namespace ssp
