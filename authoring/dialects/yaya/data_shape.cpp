#include "data_shape.h"

#include <algorithm>

#include "tag_catalog.h"
#include "yaya_text.h"

namespace ssp::dialects::yaya {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether text is one path: no blank, no bracket, a separator, and what only a path has: a
// drive or a relative start (C:\, .\, ..\, \\server), a separator at the end, or a file
// extension. Such text may hold "\n" or "\e" as the start of a folder's name ("C:\new"), which
// is no tag a reader would see there.
bool LooksLikePath(std::string_view text) {
  if (text.empty() || text.find_first_of(" \t\n[]") != std::string_view::npos) return false;
  if (text.find_first_of("\\/") == std::string_view::npos) return false;
  const bool drive =
      text.size() >= 3 && IsAsciiAlnum(text[0]) && text[1] == ':' && IsSeparator(text[2]);
  const bool relative = text.starts_with(".\\") || text.starts_with("..\\") ||
                        text.starts_with("./") || text.starts_with("../") ||
                        text.starts_with("\\\\");
  if (drive || relative || IsSeparator(text.back())) return true;
  const std::size_t dot = text.rfind('.');
  const std::size_t last_separator = text.find_last_of("\\/");
  if (dot == std::string_view::npos || dot < last_separator || dot + 1 == text.size()) return false;
  const std::size_t extension = text.size() - dot - 1;
  return extension <= 4 &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(dot) + 1, text.end(), IsAsciiAlnum);
}

catalog::Encoding CatalogEncoding(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? catalog::Encoding::kUtf8 : catalog::Encoding::kCp932;
}

// Whether a tag of the catalog's forms stands in text. Each backslash's tag is read at most
// kLongestTag bytes far (a bracket never closed would reach to the line's end), so the scan stays
// linear also on a line of unclosed tags; a longer tag is not taken for one.
bool HoldsDocumentedTag(std::string_view text, TextEncoding encoding) {
  static constexpr std::size_t kLongestTag = 256;
  const catalog::Encoding tags = CatalogEncoding(encoding);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      i += CharLength(text, i, encoding);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {  // an escaped backslash
      i += 2;
      continue;
    }
    if (catalog::FormOf(text.substr(i, kLongestTag), tags) != nullptr) return true;
    ++i;
  }
  return false;
}

bool LooksLikeUrl(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end != std::string_view::npos && scheme_end > 0 && IsAsciiAlnum(text[scheme_end - 1]))
    return true;
  return text.starts_with("mailto:") || text.starts_with("www.");
}

// Two percent-encoded bytes in a row: "%E3%83".
bool LooksPercentEncoded(std::string_view text) {
  for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    if (i + 5 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]) &&
        text[i + 3] == '%' && IsHexDigit(text[i + 4]) && IsHexDigit(text[i + 5]))
      return true;
  }
  return false;
}

// A backslash before a character that only a regular expression escapes (\d, \s+, \., \(),
// a negated class "[^", a group "(?", or a class with a quantifier after it ("[0-9]+").
bool LooksLikeRegex(std::string_view text) {
  static constexpr std::string_view kEscaped = "dDwWsSbB.()[]{}*+?^$|";
  static constexpr std::string_view kQuantifiers = "+*?{";
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i], next = text[i + 1];
    if (c == '\\' && kEscaped.find(next) != std::string_view::npos) {
      // \s and \w are tags before a digit or a bracket, and \b before a bracket.
      const bool quantified =
          i + 2 < text.size() && kQuantifiers.find(text[i + 2]) != std::string_view::npos;
      if ((next != 's' && next != 'w' && next != 'b') || quantified) return true;
    }
    if ((c == '[' && next == '^') || (c == '(' && next == '?')) return true;
    if (c == ']' && kQuantifiers.find(next) != std::string_view::npos) return true;
  }
  return false;
}

// A tag's name alone, as text operations take it: "\!", "\_a", "\q".
bool IsBareTagName(std::string_view text) {
  if (text.size() < 2 || text[0] != '\\') return false;
  const bool name_bytes = std::all_of(text.begin() + 1, text.end(), [](char c) {
    return IsAsciiAlnum(c) || c == '_' || c == '!' || c == '&' || c == '-' || c == '*';
  });
  return name_bytes && !catalog::Lookup(text).empty();
}

}  // namespace

LiteralShape ShapeOf(std::string_view text, TextEncoding encoding) {
  if (LooksLikePath(text)) return LiteralShape::kData;
  if (HoldsDocumentedTag(text, encoding)) return LiteralShape::kScript;
  if (LooksLikeUrl(text) || LooksPercentEncoded(text) || LooksLikeRegex(text) ||
      IsBareTagName(text))
    return LiteralShape::kData;
  return LiteralShape::kDoubt;
}

}  // namespace ssp::dialects::yaya
