#include "finding_lines.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "display_width.h"
#include "json_escape.h"

namespace ssp {

namespace {

// The cells that put a caret under the character after text (UTF-8): tabs kept as tabs.
std::string CaretIndent(std::string_view text) {
  std::string indent;
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t n = std::max<std::size_t>(Utf8SequenceLength(text, i, code), 1);
    if (text[i] == '\t')
      indent += '\t';
    else
      indent.append(DisplayWidth(code), ' ');
    i += n;
  }
  return indent;
}

// The cells that the character of length bytes at i of source's file takes on a terminal; a
// byte that is no character takes one.
std::size_t CellsAt(const SourceText& source, std::size_t i, std::size_t length) {
  const std::string_view character = std::string_view(source.file).substr(i, length);
  char32_t code = 0;
  if (source.encoding == Encoding::kUtf8)
    return Utf8SequenceLength(character, 0, code) != 0 ? DisplayWidth(code) : 1;
  code = Cp932CodePoint(character);
  return code != 0 ? DisplayWidth(code) : 1;
}

const char* SeverityName(Severity s) { return s == Severity::kError ? "error" : "warning"; }

std::string Plural(std::size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

std::vector<FindingPlace> PlacesOf(const LineIndex& lines, std::span<const Finding> findings,
                                   ColumnCount count) {
  // Every start and every end as one list in file order: a finding may end after the next one
  // starts (a line's finding holds a code's), so the ends are not in the order of the starts.
  std::vector<std::pair<std::size_t, std::size_t>> offsets;  // offset, 2 * index (+1 the end)
  offsets.reserve(2 * findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    offsets.emplace_back(findings[i].offset, 2 * i);
    offsets.emplace_back(findings[i].offset + findings[i].length, 2 * i + 1);
  }
  std::sort(offsets.begin(), offsets.end());
  std::vector<FindingPlace> places(findings.size());
  LineIndex::Cursor cursor(lines, count);
  for (const auto& [offset, slot] : offsets) {
    FindingPlace& p = places[slot / 2];
    (slot % 2 == 0 ? p.at : p.end) = cursor.At(offset);
  }
  return places;
}

SourceExcerpt::SourceExcerpt(const SourceText& source, std::size_t width)
    : source_(source),
      // Two cells of indent and "..." on either side leave the rest to the two sides.
      side_cells_(std::max<std::size_t>(width, 24) / 2 - 5),
      line_begin_(source.text_begin),
      line_end_(source.text_begin),
      cursor_(source.text_begin) {}

std::string SourceExcerpt::At(std::size_t offset, bool color, const char* caret_color) {
  const std::string_view file = source_.file;
  const Characters characters = source_.FileCharacters();
  offset = std::min(offset, file.size());
  if (!read_a_line_ || offset > line_end_) {
    // The line that holds offset, found from the end of the last one: each byte read once.
    std::size_t begin = read_a_line_ ? line_end_ : line_begin_;
    for (std::size_t i = begin; i < offset; ++i)
      if (IsLineEnd(file[i])) begin = i + 1;
    line_begin_ = begin;
    line_end_ = begin;
    while (line_end_ < file.size() && !IsLineEnd(file[line_end_])) ++line_end_;
    cursor_ = begin;
    recent_.clear();
    recent_cells_ = 0;
    read_a_line_ = true;
  }
  // The characters before offset that fit in side_cells_, stepping forward only.
  while (cursor_ < offset) {
    const std::size_t length = CharacterLength(file, cursor_, characters);
    const std::size_t cells = CellsAt(source_, cursor_, length);
    recent_.push_back({cursor_, cells});
    recent_cells_ += cells;
    while (recent_cells_ > side_cells_) {
      recent_cells_ -= recent_.front().cells;
      recent_.pop_front();
    }
    cursor_ += length;
  }
  const std::size_t here = std::min(offset, line_end_);
  const std::size_t begin = recent_.empty() ? here : recent_.front().offset;
  const bool cut_before = begin > line_begin_;
  std::size_t end = here;
  for (std::size_t cells = 0; end < line_end_;) {
    const std::size_t length = CharacterLength(file, end, characters);
    cells += CellsAt(source_, end, length);
    if (cells > side_cells_) break;
    end += length;
  }
  end = std::min(end, line_end_);
  const std::string before = (cut_before ? "..." : "") + source_.Utf8At(begin, here - begin);
  std::string out =
      "  " + before + source_.Utf8At(here, end - here) + (end < line_end_ ? "..." : "") + "\n";
  out += "  " + CaretIndent(before);
  out += color ? std::string("\x1b[") + caret_color + "m^\x1b[0m\n" : std::string("^\n");
  return out;
}

std::string FindingText(const std::string& path, const Finding& f, const FindingPlace& place,
                        SourceExcerpt* excerpt, ReportStyle style) {
  const bool error = f.severity == Severity::kError;
  auto paint = [&](const char* code, const std::string& text) {
    return style.color ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
  };
  std::string out = paint("1", path + ":" + std::to_string(place.at.line) + ":" +
                                   std::to_string(place.at.column) + ":");
  out += ' ';
  out += paint(error ? "1;31" : "1;35", std::string(SeverityName(f.severity)) + ":");
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) of "[" + a temporary string.
  std::string rule = "[";
  rule.append(RuleName(f.rule)) += "]";
  out += " " + f.message + " " + paint("2", rule) + "\n";
  if (style.show_source && excerpt != nullptr)
    out += excerpt->At(f.offset, style.color, error ? "1;31" : "1;35");
  return out;
}

std::string PathAsUtf8(std::string_view path) {
  if (IsValidUtf8(path)) return std::string(path);
  return Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(path);
}

std::string FindingJson(const std::string& path, const Finding& f, const FindingPlace& place) {
  std::string out = "{\"path\":";
  AppendJsonString(out, PathAsUtf8(path));
  out += ",\"path_hex\":\"";
  AppendHex(out, path);
  out += '"';
  out += ",\"line\":" + std::to_string(place.at.line);
  out += ",\"column\":" + std::to_string(place.at.column);
  out += ",\"end_line\":" + std::to_string(place.end.line);
  out += ",\"end_column\":" + std::to_string(place.end.column);
  out += ",\"offset\":" + std::to_string(f.offset);
  out += ",\"length\":" + std::to_string(f.length);
  out += ",\"severity\":\"";
  out += SeverityName(f.severity);
  out += "\",\"rule\":";
  AppendJsonString(out, RuleName(f.rule));
  out += ",\"message\":";
  AppendJsonString(out, f.message);
  out += ",\"text\":";
  AppendJsonString(out, f.text);
  out += "}\n";
  return out;
}

std::string CountsLine(const CheckCounts& counts) {
  std::string line = Plural(counts.errors, "error") + ", " + Plural(counts.warnings, "warning") +
                     " in " + Plural(counts.files, "file");
  if (counts.binary_skipped != 0)
    line += "; " + Plural(counts.binary_skipped, "binary file") + " skipped";
  if (counts.not_scripts != 0)
    line += "; " + Plural(counts.not_scripts, "non-script file") + " skipped";
  if (counts.definition_folders != 0)
    line += "; " + Plural(counts.definition_folders, "shell or balloon folder") + " skipped";
  if (counts.not_loaded != 0)
    line += "; " + std::to_string(counts.not_loaded) +
            (counts.not_loaded == 1 ? " dictionary" : " dictionaries") + " not loaded";
  if (counts.unreadable != 0)
    line += "; " + Plural(counts.unreadable, "path") + (counts.unreadable == 1 ? " was" : " were") +
            " not readable";
  return line + "\n";
}

}  // namespace ssp
