// Bracketed parameters: "[" opens one outside a parameter, the first unescaped "]" closes it,
// and inside one a backslash escapes the next character ("\\" is a backslash, "\]" a bracket).
#include "SsChars.h"
#include "SsParser.h"

namespace {

using ssparser_detail::CurrentChars;

// Length of the first character of text, as FirstChar counts it.
std::size_t FirstCharLength(std::string_view text) {
  return text.empty() ? 0 : CurrentChars().CharLength(text, 0);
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
  const std::size_t size = text.size();
  const ssparser_detail::CharTable& chars = CurrentChars();
  auto char_length = [&](std::size_t i) { return chars.CharLength(text, i); };
  auto is = [&text](std::size_t i, std::size_t len, char c) { return len == 1 && text[i] == c; };
  std::int32_t count = 0;
  std::size_t i = 0;
  while (i < size) {
    // Outside a parameter only "[" means anything.
    std::size_t len = char_length(i);
    i += len;
    if (!is(i - len, len, '[')) continue;
    const bool wanted = ++count == n;
    std::string content;  // filled for the n-th parameter only, a run of plain content at a time
    std::size_t run = i;
    while (true) {
      if (i >= size) return {};  // the parameter is not closed
      len = char_length(i);
      if (!is(i, len, '\\') && !is(i, len, ']')) {
        i += len;
        continue;
      }
      if (wanted) content.append(text, run, i - run);
      if (is(i, len, ']')) {
        ++i;
        break;
      }
      // An escape: "\\" and "\]" give the character alone, any other keeps its backslash.
      if (++i >= size) return {};
      len = char_length(i);
      if (wanted) {
        if (!is(i, len, '\\') && !is(i, len, ']')) content += '\\';
        content.append(text, i, len);
      }
      i += len;
      run = i;
    }
    if (wanted) return content;
  }
  return {};
}

std::string TSsParser::EscapeParam(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  std::size_t run = 0;
  const ssparser_detail::CharTable& chars = CurrentChars();
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = chars.CharLength(text, i);
    if (len == 1 && (text[i] == '\\' || text[i] == ']')) {
      escaped.append(text, run, i - run);
      escaped += '\\';
      run = i;  // the character itself starts the next run
    }
    i += len;
  }
  escaped.append(text, run, std::string_view::npos);
  return escaped;
}
