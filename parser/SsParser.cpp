#include "SsParser.h"

#include "SsParserStrings.h"

TSsParser::TSsParser(classlib::TComponent* owner) : classlib::TComponent(owner) {}

TSsParser::~TSsParser() { ClearMarkUps(); }

void TSsParser::SetInputString(std::string script) {
  input_ = std::move(script);
  Parse();
}

void TSsParser::ThrowIndexOutOfRange() {
  throw ESsParserError(classlib::LoadResString(ssparser_strings::kIndexOutOfRange));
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
