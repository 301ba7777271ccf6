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
  return mark_ups_[static_cast<std::size_t>(index)].MarkType;
}

std::string TSsParser::Str(std::int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  return mark_ups_[static_cast<std::size_t>(index)].Str;
}

void TSsParser::ClearMarkUps() {
  while (!mark_ups_.empty()) mark_ups_.pop_back();
}
