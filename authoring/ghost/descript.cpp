/*
 * Parses "key,value" lines into an ordered list of settings and answers lookups by scanning it
 * from the front. Read copies keys and values into the Descript, while the lookups return views
 * into those copies, so a result must not outlive its Descript.
 */
#include "descript.h"

#include <algorithm>

namespace ssp::ghost {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Descript Descript::Read(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  Descript descript;
  std::size_t number = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = Trimmed(bytes.substr(from, end - from));
    // Steps over the LF; on a last line without one, this passes the size and ends the loop.
    from = end + 1;
    // Counted before the skip below, so blank and comment lines keep later numbers true to the
    // file.
    ++number;
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.starts_with("//")) continue;
    descript.settings_.push_back({std::string(Trimmed(line.substr(0, comma))),
                                  std::string(Trimmed(line.substr(comma + 1))), number});
  }
  return descript;
}

std::optional<std::string_view> Descript::Value(std::string_view key) const {
  const auto folded = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto same = [&](std::string_view a) {
    return a.size() == key.size() &&
           std::equal(a.begin(), a.end(), key.begin(),
                      [&](char x, char y) { return folded(x) == folded(y); });
  };
  for (const Setting& s : settings_)
    if (same(s.key)) return s.value;
  return std::nullopt;
}

std::string_view FirstField(std::string_view value) {
  return Trimmed(value.substr(0, value.find(',')));
}

std::optional<std::string_view> ShioriOf(const Descript& descript) {
  const std::optional<std::string_view> value = descript.Value("shiori");
  if (!value) return std::nullopt;
  // The comment is cut before the field is split: in "yaya.dll // a, b" the first comma lies
  // inside the comment, and splitting first would give "yaya.dll // a".
  const std::string_view file = FirstField(value->substr(0, value->find("//")));
  if (file.empty()) return std::nullopt;
  return file;
}

}  // namespace ssp::ghost
