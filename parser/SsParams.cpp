// Bracketed parameters: "[" opens one outside a parameter, the first unescaped "]" closes it,
// and inside one a backslash escapes the next character ("\\" is a backslash, "\]" a bracket).
#include "LeadBytes.h"
#include "SsParser.h"

namespace {

// Length of the first character of text, as FirstChar counts it.
std::size_t FirstCharLength(std::string_view text) {
  if (text.size() <= 1) return text.size();
  return codepage::IsLeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1;
}

// Takes the first character off the front of text, as a view into it.
std::string_view TakeChar(std::string_view& text) {
  const std::string_view ch = text.substr(0, FirstCharLength(text));
  text.remove_prefix(ch.size());
  return ch;
}

}  // namespace

std::string TSsParser::FirstChar(std::string_view text) {
  return std::string(text.substr(0, FirstCharLength(text)));
}

std::string TSsParser::TakeFirstChar(std::string& text) {
  std::string ch = FirstChar(text);
  text.erase(0, ch.size());
  return ch;
}

std::string TSsParser::GetParam(std::string_view text, std::int32_t n) {
  if (n <= 0) return {};
  bool inside = false;
  bool escaped = false;
  std::int32_t count = 0;
  std::string content;  // filled for the n-th parameter only
  while (!text.empty()) {
    const std::string_view ch = TakeChar(text);
    if (!inside) {
      if (ch == "[") {
        ++count;
        inside = true;
        escaped = false;
      }
      continue;
    }
    const bool wanted = count == n;
    if (escaped) {
      escaped = false;
      if (!wanted) continue;
      if (ch != "\\" && ch != "]") content += '\\';
      content += ch;
    } else if (ch == "\\") {
      escaped = true;
    } else if (ch == "]") {
      inside = false;
      if (wanted) break;
    } else if (wanted) {
      content += ch;
    }
  }
  return count == n && !inside ? content : std::string();
}

std::string TSsParser::EscapeParam(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    const std::string_view ch = TakeChar(text);
    if (ch == "\\" || ch == "]") escaped += '\\';
    escaped += ch;
  }
  return escaped;
}
