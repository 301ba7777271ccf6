#include "SsParser.h"

#include <cstring>

#include "SsParserStrings.h"
#include "SsPatternIndex.h"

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
  if (index < 0 || index >= Count()) ThrowIndexOutOfRange();
  const Element& e = elements_[static_cast<std::size_t>(index)];
  return TSsMarkUp(e.pos, e.type, Str(index), e.extra == 0 ? std::string() : extras_[e.extra - 1]);
}

void TSsParser::ElementBuffer::Reserve(std::size_t filled, std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::unique_ptr<Element[]> data = std::make_unique_for_overwrite<Element[]>(capacity);
  if (filled > 0) std::memcpy(data.get(), data_.get(), filled * sizeof(Element));
  data_ = std::move(data);
  capacity_ = capacity;
}

void TSsParser::ClearMarkUps() {
  // A parse under way stops at its next hook return: what it made so far is gone.
  ++parse_generation_;
  elements_.clear();
  rewritten_.clear();
  extras_.clear();
}
