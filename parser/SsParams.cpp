// Bracketed parameters: "[" opens one outside a parameter, the first unescaped "]" closes it,
// and inside one a backslash escapes the next character ("\\" is a backslash, "\]" a bracket).
#include "SsChars.h"
#include "SsParser.h"

namespace {

using ssp::engine_detail::CharTable;
using ssp::engine_detail::ContentStep;
using ssp::engine_detail::CurrentChars;
using ssp::engine_detail::SizedText;

// Length of the first character of text, as FirstChar counts it.
std::size_t FirstCharLength(std::string_view text) {
  return text.empty() ? 0 : CurrentChars().CharLength(text, 0);
}

// The content of the parameter that begins at begin with its escapes undone: "\\" and "\]" give
// the character alone; before any other character the backslash stays. Empty when the
// parameter is not closed.
std::string UnescapedContent(const CharTable& chars, const SizedText& text, std::size_t begin) {
  std::string content;
  std::size_t run = begin;  // plain content is copied a run at a time
  for (std::size_t q = begin;;) {
    const ContentStep step = chars.StepContent(text, q);
    if (step.done) {
      if (text.EndsAt(step.at)) return {};
      return content.append(text.bytes, run, step.at - run);
    }
    if (text[q] == '\\' && !chars.IsLead(text[q])) {
      content.append(text.bytes, run, q - run);
      const std::string_view escaped = text.bytes.substr(q + 1, step.at - q - 1);
      if (escaped != "\\" && escaped != "]") content += '\\';
      content += escaped;
      run = step.at;
    }
    q = step.at;
  }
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
  const CharTable& chars = CurrentChars();
  const SizedText sized{text};
  std::int32_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Outside a parameter only "[" means anything.
    const std::size_t len = chars.CharLength(sized, i);
    i += len;
    if (len != 1 || text[i - 1] != '[') continue;
    if (++count == n) return UnescapedContent(chars, sized, i);
    const std::size_t end = chars.ContentEnd(sized, i);
    if (sized.EndsAt(end)) return {};  // the parameter is not closed
    i = end + 1;
  }
  return {};
}

std::string TSsParser::EscapeParam(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  std::size_t run = 0;
  const CharTable& chars = CurrentChars();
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
