/*
 * Holds the parser object's settings that touch its state, and the read access to the elements of
 * the last parse. SetInputString stores a script and runs Parse, which fills the element list in
 * the shared ParserState; the accessors then read that list by index. ClearMarkUps empties it and
 * marks any running parse as outdated.
 */
#include "SsParser.h"

#include "SsChars.h"
#include "SsParserState.h"
#include "SsParserStrings.h"
#include "element_kinds.h"
#include "lead_bytes.h"

// The element types are the language's kinds, in its order.
static_assert(ssp::language::KindOfMarkType(mtTag) == ssp::language::ElementKind::kTag &&
              ssp::language::KindOfMarkType(mtMetaChar) == ssp::language::ElementKind::kMetaChar &&
              ssp::language::KindOfMarkType(mtError) == ssp::language::ElementKind::kError &&
              ssp::language::KindOfMarkType(mtString) == ssp::language::ElementKind::kString);

TSsParser::TSsParser(ssp::classlib::TComponent* owner, const TSsLeadBytes& lead_bytes)
    : ssp::classlib::TComponent(owner),
      lead_bytes_(lead_bytes),
      state_(std::make_unique<ssp::engine_detail::ParserState>(lead_bytes)) {}

TSsParser::TSsParser(ssp::classlib::TComponent* owner)
    : TSsParser(owner, ssp::codepage::LeadByteSet()) {}

void TSsParser::SetLeadBytes(const TSsLeadBytes& lead_bytes) {
  // An equal set returns early, so the version stays and the pattern indexes are not rebuilt for
  // nothing.
  if (lead_bytes == lead_bytes_) return;
  lead_bytes_ = lead_bytes;
  state_->chars = ssp::engine_detail::CharTable(lead_bytes);
  ++state_->chars_version;  // the pattern indexes are made anew at the next parse
}

TSsParser::~TSsParser() { ClearMarkUps(); }

const std::string& TSsParser::InputString() const { return state_->input; }

void TSsParser::SetInputString(std::string script) {
  // The script is stored before parsing, so it remains readable when Parse throws.
  state_->input = std::move(script);
  Parse();
}

void TSsParser::ThrowIndexOutOfRange() {
  throw ESsParserError(ssp::classlib::LoadResString(ssp::engine_strings::kIndexOutOfRange));
}

std::int32_t TSsParser::Count() const { return static_cast<std::int32_t>(state_->elements.size()); }

TSsMarkUpType TSsParser::MarkUpType(std::int32_t index) const {
  if (index < 0 || index >= Count()) ThrowIndexOutOfRange();
  return state_->elements[static_cast<std::size_t>(index)].type();
}

std::string_view TSsParser::StrView(std::int32_t index) const {
  // Unlike MarkUpType and MarkUp, a bad index gives an empty view here instead of an exception,
  // and Str inherits that.
  if (index < 0 || index >= Count()) return {};
  return state_->TextOf(state_->elements[static_cast<std::size_t>(index)]);
}

TSsMarkUp TSsParser::MarkUp(std::int32_t index) const {
  if (index < 0 || index >= Count()) ThrowIndexOutOfRange();
  const ssp::engine_detail::Element& e = state_->elements[static_cast<std::size_t>(index)];
  // extra() counts from 1, with 0 for no extra text: a value of 3 reads extras[2].
  return TSsMarkUp(e.pos, e.type(), Str(index),
                   e.extra() == 0 ? std::string() : state_->extras[e.extra() - 1]);
}

void TSsParser::ClearMarkUps() {
  // A parse under way stops at its next hook return: what it made so far is gone.
  ++state_->parse_generation;
  // Elements go together with the texts and extras they refer to; the input stays, so InputString
  // still returns the script while Count is 0.
  state_->elements.clear();
  state_->rewritten.clear();
  state_->rewritten_starts.clear();
  state_->extras.clear();
}
