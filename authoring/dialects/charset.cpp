/*
 * Maps a charset name to a text encoding, ignoring ASCII case, hyphens and underscores:
 * "Shift_JIS" becomes "shiftjis" and gives kCp932, while a name that matches nothing gives
 * nullopt.
 */
#include <string>

#include "dialect.h"

namespace ssp::dialects {

std::optional<TextEncoding> EncodingOfCharset(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (key == "utf8") return TextEncoding::kUtf8;
  if (key == "shiftjis" || key == "sjis" || key == "cp932" || key == "ms932" ||
      key == "windows31j" || key == "default" || key == "osnative")
    return TextEncoding::kCp932;
  return std::nullopt;
}

}  // namespace ssp::dialects
