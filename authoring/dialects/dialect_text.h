// What the dialect readers build their scripts in: text with, for every byte, the offset in the
// dictionary that it comes from (a Script's text and origin while they are made).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ssp::dialects {

// Bytes with, for each, the offset in the dictionary that it comes from.
struct MappedText {
  std::string bytes;
  std::vector<std::uint32_t> origin;

  void Append(char c, std::uint32_t from) {
    bytes.push_back(c);
    origin.push_back(from);
  }
  void Append(std::string_view text, std::uint32_t from) {
    bytes.append(text);
    origin.insert(origin.end(), text.size(), from);
  }
  // bytes[begin, end) of other, with their origins.
  void AppendRange(const MappedText& other, std::size_t begin, std::size_t end) {
    bytes.append(other.bytes, begin, end - begin);
    origin.insert(origin.end(), other.origin.begin() + static_cast<std::ptrdiff_t>(begin),
                  other.origin.begin() + static_cast<std::ptrdiff_t>(end));
  }
  void Clear() {
    bytes.clear();
    origin.clear();
  }
};

}  // namespace ssp::dialects
