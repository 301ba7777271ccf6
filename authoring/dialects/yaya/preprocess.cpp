#include <string>

#include "yaya_text.h"

namespace ssp::dialects::yaya {

namespace {

// A line may grow by replacement to this many times its length (plus a little): macros that
// keep doubling their text would otherwise take time and memory without bound.
constexpr std::size_t kGrowthLimit = 16;
constexpr std::size_t kGrowthSlack = 4096;

std::size_t SkipBlanks(std::string_view text, std::size_t i, TextEncoding encoding) {
  while (i < text.size()) {
    const std::size_t n = BlankLength(text, i, encoding);
    if (n == 0) break;
    i += n;
  }
  return i;
}

std::size_t SkipWord(std::string_view text, std::size_t i, TextEncoding encoding) {
  while (i < text.size() && BlankLength(text, i, encoding) == 0) i += CharLength(text, i, encoding);
  return i;
}

// The value of a directive: the rest of the line without a comment after it (a "/*" anywhere, or
// a "//" after a blank, so that "http://" stays part of a value) and without blanks at its end.
std::string_view DirectiveValue(std::string_view rest, TextEncoding encoding) {
  for (std::size_t i = 0; i < rest.size(); i += CharLength(rest, i, encoding)) {
    if (rest.compare(i, 2, "/*") == 0 ||
        (rest.compare(i, 2, "//") == 0 && i > 0 && (rest[i - 1] == ' ' || rest[i - 1] == '\t'))) {
      rest = rest.substr(0, i);
      break;
    }
  }
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  return rest;
}

// Reads a #define or #globaldefine line into macro; returns whether the line is one (then
// global says which).
bool ReadDirective(std::string_view line, TextEncoding encoding, Macro& macro, bool& global) {
  std::size_t i = SkipBlanks(line, 0, encoding);
  const std::string_view rest = line.substr(i);
  std::size_t keyword = 0;
  if (rest.starts_with("#define")) {
    keyword = 7;
    global = false;
  } else if (rest.starts_with("#globaldefine")) {
    keyword = 13;
    global = true;
  } else {
    return false;
  }
  i += keyword;
  if (i < line.size() && BlankLength(line, i, encoding) == 0) return false;
  const std::size_t name_begin = SkipBlanks(line, i, encoding);
  const std::size_t name_end = SkipWord(line, name_begin, encoding);
  const std::size_t value_begin = SkipBlanks(line, name_end, encoding);
  macro.name = line.substr(name_begin, name_end - name_begin);
  macro.value = DirectiveValue(line.substr(value_begin), encoding);
  return true;
}

// The first occurrence of name in text at or after from that begins a character (not in the
// second byte of a code page 932 pair, as YAYA replaces characters, not bytes); boundary is a
// character's start at or before from, and is moved forward.
std::size_t FindName(std::string_view text, std::string_view name, std::size_t from,
                     std::size_t& boundary, TextEncoding encoding) {
  for (std::size_t at = text.find(name, from); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    if (encoding != TextEncoding::kCp932) return at;  // no ASCII byte inside a UTF-8 character
    while (boundary < at) boundary += CharLength(text, boundary, encoding);
    if (boundary == at) return at;
  }
  return std::string_view::npos;
}

// Replaces every occurrence of name in line by value; each byte of the value takes the origin of
// the occurrence's first byte. Returns false, leaving line as it is, past the growth limit.
bool Replace(MappedText& line, std::string_view name, std::string_view value, std::size_t limit,
             TextEncoding encoding) {
  std::size_t boundary = 0;
  std::size_t at =
      name.empty() ? std::string::npos : FindName(line.bytes, name, 0, boundary, encoding);
  if (at == std::string::npos) return true;
  MappedText out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = FindName(line.bytes, name, from, boundary, encoding)) {
    out.AppendRange(line, from, at);
    out.Append(value, line.origin[at]);
    from = boundary = at + name.size();
    if (out.bytes.size() > limit) return false;
  }
  out.AppendRange(line, from, line.bytes.size());
  line = std::move(out);
  return true;
}

void Expand(MappedText& line, const std::vector<Macro>& locals, const std::vector<Macro>& globals,
            std::string_view path, std::size_t line_number, TextEncoding encoding) {
  const std::size_t limit = line.bytes.size() * kGrowthLimit + kGrowthSlack;
  for (const std::vector<Macro>* set : {&locals, &globals})
    for (const Macro& m : *set)
      if (!Replace(line, m.name, m.value, limit, encoding)) return;
  Replace(line, "__AYA_SYSTEM_FILE__", path, limit, encoding);
  Replace(line, "__AYA_SYSTEM_LINE__", std::to_string(line_number), limit, encoding);
}

// Whether a macro's name, or a name that YAYA replaces itself, occurs in the line.
bool MayExpand(std::string_view line, const std::vector<Macro>& locals,
               const std::vector<Macro>& globals) {
  if (line.find("__AYA_SYSTEM_") != std::string_view::npos) return true;
  for (const std::vector<Macro>* set : {&locals, &globals})
    for (const Macro& m : *set)
      if (!m.name.empty() && line.find(m.name) != std::string_view::npos) return true;
  return false;
}

}  // namespace

MappedText Preprocess(std::string_view file, std::string_view path, TextEncoding encoding,
                      std::vector<Macro>& globals) {
  MappedText out;
  out.bytes.reserve(file.size() + 1);
  out.origin.reserve(file.size() + 1);
  std::vector<Macro> locals;
  std::size_t i = file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t number = 1; i <= file.size(); ++number) {
    std::size_t end = i;
    while (end < file.size() && file[end] != '\n' && file[end] != '\r') ++end;
    const std::string_view text = file.substr(i, end - i);
    Macro macro;
    bool global = false;
    if (ReadDirective(text, encoding, macro, global)) {
      (global ? globals : locals).push_back(std::move(macro));
    } else if (!MayExpand(text, locals, globals)) {
      out.bytes.append(text);
      for (std::size_t k = 0; k < text.size(); ++k)
        out.origin.push_back(static_cast<std::uint32_t>(i + k));
    } else {
      MappedText line;
      line.bytes = text;
      line.origin.resize(text.size());
      for (std::size_t k = 0; k < text.size(); ++k)
        line.origin[k] = static_cast<std::uint32_t>(i + k);
      Expand(line, locals, globals, path, number, encoding);
      out.AppendRange(line, 0, line.bytes.size());
    }
    if (end == file.size()) break;
    out.Append('\n', static_cast<std::uint32_t>(end));
    i = end + (file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

}  // namespace ssp::dialects::yaya
