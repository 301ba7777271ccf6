// parse and show: a script through the plug-in, its elements placed in the file.
#include <unistd.h>

#include <array>
#include <cstdio>

#include "builtin_patterns.h"
#include "element_kinds.h"
#include "element_rows.h"
#include "engine_messages.h"
#include "pattern_codes.h"
#include "row_writer.h"
#include "tool.h"

namespace ssp::cli {

using ssp::ElementKind;
using ssp::language::kKindNames;

ssp::druvo::SpSession& Tool::RunParse(std::string script) {
  const std::string tags = PatternText(options_.tags_file, ssp::kBuiltinTags);
  const std::string metas = PatternText(options_.metas_file, ssp::kBuiltinMetas);
  ssp::druvo::SpSession& sp = Session();
  sp.SetTagPatterns(tags);
  sp.SetMetaPatterns(metas);
  sp.SetLeaveEscape(!options_.no_leave_escape);
  sp.SetEscapeInvalidMeta(options_.escape_invalid_meta);
  try {
    sp.Parse(std::move(script));
  } catch (const ssp::druvo::ScriptError& e) {
    // A faulty tag line: say where it is and what is wrong with it, after the plug-in's words.
    const long line = ssp::language::FaultyTagLineOf(e.what());
    if (line <= 0) throw;
    const std::string file = options_.tags_file.empty() ? "<built-in tags>" : options_.tags_file;
    throw PluginFailure(file + ":" + std::to_string(line) + ": " +
                        Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(e.what()) +
                        ": " + std::string(ssp::language::kTagLineStartRule));
  }
  return sp;
}

namespace {

// The color of each kind in "show": tags cyan, meta words green, error tags red on a dark
// background, text as the terminal has it.
const char* ShowColor(ElementKind kind) {
  switch (kind) {
    case ElementKind::kTag:
      return "36";
    case ElementKind::kMetaChar:
      return "32";
    case ElementKind::kError:
      return "1;31;40";
    case ElementKind::kString:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

int Tool::Show() {
  ssp::SourceText source = ReadSource(options_.file, options_.input_encoding);
  RefuseZeroByte(source, options_.file);
  ssp::druvo::SpSession& sp = RunParse(std::string(source.Cp932()));
  const bool color = ColorWanted(options_.color, isatty(STDOUT_FILENO) != 0);
  // In the terminal's encoding, bytes that are no character marked; with --raw as they are.
  const bool raw = options_.raw;
  ssp::ElementPlacer placer(source, Switches());
  std::string out(source.file, 0, raw ? source.text_begin : 0);
  std::string shown;
  for (const auto [element, kind] : sp.Elements()) {
    const ssp::ElementPlace place = placer.Next(element, kind == ElementKind::kString);
    const std::string_view bytes = std::string_view(source.file).substr(place.offset, place.length);
    const char* color_code = color ? ShowColor(kind) : nullptr;
    if (color_code != nullptr) out += std::string("\x1b[") + color_code + "m";
    if (raw) {
      out += bytes;
    } else {
      shown.clear();
      ssp::AppendMarked(shown, bytes, source.encoding, color);
      out += ToTerminalLenient(shown, terminal_);
    }
    if (color_code != nullptr) out += "\x1b[0m";
    if (out.size() >= (1 << 16)) {
      WriteStdout(out);
      out.clear();
    }
  }
  WriteStdout(out);
  return 0;
}

int Tool::Parse() {
  ssp::SourceText source = ReadSource(options_.file, options_.input_encoding);
  RefuseZeroByte(source, options_.file);
  const std::size_t script_size = source.Cp932().size();
  const std::string format =
      !options_.format.empty() ? options_.format : (isatty(STDOUT_FILENO) ? "table" : "jsonl");
  // Elements are placed in the file after the parse; a summary needs no copy of it.
  ssp::druvo::SpSession& sp =
      RunParse(format == "summary" ? TakeCp932(source) : std::string(source.Cp932()));
  const ssp::druvo::SpElements elements = sp.Elements();
  if (format == "summary") {
    const std::array<std::size_t, 4> counts = elements.KindCounts();
    for (std::size_t k = 0; k < 4; ++k)
      std::printf("%-8.*s %zu\n", static_cast<int>(kKindNames[k].size()), kKindNames[k].data(),
                  counts[k]);
    std::printf("%-8s %zu\n", "elements", elements.size());
    std::printf("%-8s %zu\n", "bytes", script_size);
    return 0;
  }
  PrintElements(source, elements, format);
  return 0;
}

// Each element with where it stands in the file, one a line: a table for people or jsonl.
void Tool::PrintElements(const ssp::SourceText& source, const ssp::druvo::SpElements& elements,
                         const std::string& format) const {
  const bool table = format == "table";
  const bool utf8_file = source.encoding == ssp::Encoding::kUtf8;
  // The file's own text is shown where the terminal (or jsonl) takes UTF-8 as it is.
  const bool file_text_fits = utf8_file && (!table || terminal_ == ssp::kUtf8);
  Cp932Decoder decode(
      table ? terminal_ : std::string(ssp::kUtf8),
      table ? Cp932Decoder::Invalid::kHexEscape : Cp932Decoder::Invalid::kReplacementChar, table);
  ssp::ElementPlacer placer(source, Switches());
  ssp::RowWriter rows(WriteStdout);
  std::string decoded;
  for (const auto [bytes, kind] : elements) {
    const ssp::ElementPlace place = placer.Next(bytes, kind == ElementKind::kString);
    const std::optional<std::string>& file_text = placer.FileText();
    const bool own_text = file_text_fits && file_text.has_value();
    if (!own_text) {
      decoded.clear();
      decode.AppendTo(decoded, bytes);
    }
    const std::string_view text = own_text ? std::string_view(*file_text) : decoded;
    if (table)
      PutTableRow(rows, place, kind, text, own_text);
    else
      PutJsonRow(rows, place, kind, text, bytes);
  }
  rows.Flush();
}

}  // namespace ssp::cli
