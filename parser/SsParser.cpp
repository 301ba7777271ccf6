#include "SsParser.h"

#include "SsParserStrings.h"

TSsParser::TSsParser(classlib::TComponent* owner) : classlib::TComponent(owner) {}

TSsParser::~TSsParser() { ClearMarkUps(); }

void TSsParser::SetInputString(std::string script) {
  input_ = std::move(script);
  Parse();
}

TSsMarkUpType TSsParser::MarkUpType(std::int32_t index) const {
  if (index < 0 || index >= Count())
    throw ESsParserError(classlib::LoadResString(ssparser_strings::kIndexOutOfRange));
  return elements_[static_cast<std::size_t>(index)].type;
}

std::string_view TSsParser::StrView(std::int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  const Element& e = elements_[static_cast<std::size_t>(index)];
  return std::string_view(e.rewritten ? rewritten_ : text_).substr(e.offset, e.length);
}

TSsMarkUp TSsParser::MarkUp(std::int32_t index) const {
  const Element& e = elements_.at(static_cast<std::size_t>(index));
  return TSsMarkUp(e.pos, e.type, Str(index), e.extra == 0 ? std::string() : extras_[e.extra - 1]);
}

void TSsParser::ClearMarkUps() {
  elements_.clear();
  rewritten_.clear();
  extras_.clear();
}
