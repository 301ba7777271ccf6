/*
 * Writes findings and rules in the forms that other programs and terminals read: GitHub workflow
 * commands, a SARIF log, and plain text for explanations and counts. The SARIF log is built as
 * text in pieces, so the caller must join Begin, then one Result for each finding, then End; a
 * piece alone is not valid JSON. Begin lists the rules and each Result points back into that list
 * by index. Text from outside goes through an escaping function first, because a stray quote,
 * comma or line end would break the form around it.
 */
#include "machine_forms.h"

#include <algorithm>
#include <utility>

#include "file_uri.h"
#include "json_escape.h"

namespace ssp {

namespace {

// Works in one pass over the input, so the percent signs it adds are not escaped again. "a%b:c"
// becomes "a%25b%3Ac" as a property, where a colon or comma would end the value, and "a%25b:c" as
// data.
void AppendEscaped(std::string& out, std::string_view text, bool property) {
  for (const char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
}

const char* LevelName(Severity s) { return s == Severity::kError ? "error" : "warning"; }

// Starts with a comma, so it can only follow another field of an open object; the same holds for
// AppendTextObject.
void AppendNumberField(std::string& out, const char* name, std::size_t n) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(n);
}

void AppendTextObject(std::string& out, const char* name, std::string_view text) {
  out += ",\"";
  out += name;
  out += "\":{\"text\":";
  AppendJsonString(out, text);
  out += "}";
}

bool IsAscii(std::string_view text) {
  // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
  // the cast.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string GithubEscapeData(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, false);
  return out;
}

std::string GithubEscapeProperty(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, true);
  return out;
}

std::string FindingGithub(const std::string& path, const Finding& f, const FindingPlace& place) {
  std::string out = "::";
  out += LevelName(f.severity);
  out += " file=" + GithubEscapeProperty(path);
  out += ",line=" + std::to_string(place.at.line) + ",col=" + std::to_string(place.at.column);
  out += ",endLine=" + std::to_string(place.end.line) +
         ",endColumn=" + std::to_string(place.end.column);
  out += ",title=" + GithubEscapeProperty(RuleName(f.rule));
  // The escaped message has no raw line end, so the command stays on the one line that the final
  // line end closes.
  out += "::" + GithubEscapeData(f.message) + "\n";
  return out;
}

std::string PathUri(std::string_view path) {
  // A backslash is a folder's end only in a path with a drive letter: elsewhere, and on any
  // system, it may be the second byte of a code page 932 character ("\x83\x5c" is ソ).
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return FileUriOfPath(path, drive ? PathStyle::kWindows : PathStyle::kPosix);
}

std::string SarifWriter::Begin(std::string_view version) {
  std::string out =
      "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
      "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"ssparse\",\"version\":";
  AppendJsonString(out, version);
  out += ",\"rules\":[";
  bool first = true;
  for (const Rule& r : Rules()) {
    out += first ? "{\"id\":" : ",{\"id\":";
    first = false;
    AppendJsonString(out, r.name);
    AppendTextObject(out, "shortDescription", r.what);
    AppendTextObject(out, "fullDescription", r.why);
    AppendTextObject(out, "help", RuleExplanation(r));
    out += ",\"defaultConfiguration\":{\"level\":\"";
    out += LevelName(r.severity);
    out += "\"}}";
  }
  // Columns count characters: a double-byte character or a code point as one.
  out += "]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[";
  return out;
}

std::string SarifWriter::Result(const std::string& path, const Finding& f,
                                const FindingPlace& place) {
  // The first result has no comma before it; first_ lives in the writer, so one writer serves one
  // log.
  std::string out = first_ ? "\n{\"ruleId\":" : ",\n{\"ruleId\":";
  first_ = false;
  AppendJsonString(out, RuleName(f.rule));
  // The index is the enum's value, so it names the right rule only while Rules() lists the rules
  // in the order of RuleId.
  AppendNumberField(out, "ruleIndex", static_cast<std::size_t>(f.rule));
  out += ",\"level\":\"";
  out += LevelName(f.severity);
  out += "\"";
  AppendTextObject(out, "message", f.message);
  std::string uri;
  // From here uri holds a complete JSON string with its quotes, so it is put in as it stands, here
  // and in the fix.
  AppendJsonString(uri, PathUri(path));
  out += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":" + uri +
         "},\"region\":{\"startLine\":" + std::to_string(place.at.line);
  AppendNumberField(out, "startColumn", place.at.column);
  AppendNumberField(out, "endLine", place.end.line);
  AppendNumberField(out, "endColumn", place.end.column);
  AppendNumberField(out, "byteOffset", f.offset);
  AppendNumberField(out, "byteLength", f.length);
  out += "}}}]";
  // A fix whose bytes are text in any encoding of the file (ASCII): what --fix would apply.
  if (f.edit && IsAscii(f.edit->replacement)) {
    out += ",\"fixes\":[{\"description\":{\"text\":";
    AppendJsonString(out, f.edit->safe ? "applied by --fix" : "offered, not applied by --fix");
    out +=
        "},\"artifactChanges\":[{\"artifactLocation\":{\"uri\":" + uri +
        "},\"replacements\":[{\"deletedRegion\":{\"byteOffset\":" + std::to_string(f.edit->offset);
    AppendNumberField(out, "byteLength", f.edit->length);
    out += "},\"insertedContent\":{\"text\":";
    AppendJsonString(out, f.edit->replacement);
    // Closes, from the inside out, the inserted content, the replacement and its array, the file's
    // change and its array, and the fix and its array.
    out += "}}]}]}]";
  }
  out += "}";
  return out;
}

// Closes the results, the run, the runs and the log, which Begin opened.
std::string SarifWriter::End() { return "\n]}]}\n"; }

std::string RuleExplanation(const Rule& rule) {
  std::string out = std::string(rule.name) + " (" + LevelName(rule.severity) + ")\n";
  // A full stop is added to what but not to why, so a rule's what must be written without one.
  out += "  Finds: " + std::string(rule.what) + ".\n";
  out += "  Why: " + std::string(rule.why) + "\n";
  out += "  Example:\n    " + std::string(rule.example) + "\n";
  out += "  Fixed:\n    " + std::string(rule.fixed) + "\n";
  return out;
}

void RuleCounts::Add(const Finding& f) {
  Count& c = counts_[RuleName(f.rule)];
  // Counted by the finding's own severity, so one rule can have both errors and warnings.
  ++(f.severity == Severity::kError ? c.errors : c.warnings);
}

std::string RuleCounts::Lines() const {
  struct Row {
    std::size_t count;
    const char* level;
    std::string_view rule;
  };
  std::vector<Row> rows;
  for (const auto& [rule, c] : counts_) {
    if (c.errors != 0) rows.push_back({c.errors, "error", rule});
    if (c.warnings != 0) rows.push_back({c.warnings, "warning", rule});
  }
  // The sort must be stable: rows with equal counts keep the order they were added in, so a rule's
  // errors stay ahead of its warnings.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.count > b.count; });
  std::string out;
  for (const Row& r : rows) {
    std::string count = std::to_string(r.count);
    // Right-aligns to six places, 42 becoming four spaces and "42". The test keeps the unsigned
    // subtraction from wrapping for a count of seven digits or more, which is printed whole.
    if (count.size() < 6) count.insert(0, 6 - count.size(), ' ');
    std::string level = r.level;
    // Nine places leave two spaces after "warning" and four after "error", so the rule names line
    // up.
    level.resize(9, ' ');
    out += count + "  " + level;
    out.append(r.rule) += "\n";
  }
  return out;
}

}  // namespace ssp
