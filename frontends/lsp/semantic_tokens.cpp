#include "semantic_tokens.h"

#include <algorithm>
#include <limits>

#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

namespace {

// Semantic tokens in the protocol's relative form, one line at most each.
class TokenWriter {
 public:
  TokenWriter(std::string_view text, PositionEncoding encoding)
      : text_(text), walker_(text, encoding) {}

  // The bytes [begin, end) as tokens of type, cut at line ends; begins are never before the end
  // of the last token.
  void Add(std::size_t begin, std::size_t end, TokenType type) {
    while (begin < end) {
      std::size_t stop = begin;
      while (stop < end && !IsLineEnd(text_[stop])) ++stop;
      if (stop > begin) {
        const Position from = walker_.At(begin);
        const Position to = walker_.At(stop);
        if (to.character > from.character) {
          const std::size_t delta_line = from.line - last_.line;
          data_.push_back(delta_line);
          data_.push_back(delta_line == 0 ? from.character - last_.character : from.character);
          data_.push_back(to.character - from.character);
          data_.push_back(type);
          data_.push_back(0);
          last_ = from;
        }
      }
      begin = stop;
      while (begin < end && IsLineEnd(text_[begin])) ++begin;
    }
  }

  std::vector<std::size_t> Take() { return std::move(data_); }

 private:
  std::string_view text_;
  PositionWalker walker_;
  Position last_;
  std::vector<std::size_t> data_;
};

}  // namespace

// The tokens in file order, each byte in one: a literal that two scripts share (a function's
// -- groups) is said once.
void SortScriptTokens(std::vector<ScriptToken>& tokens, std::vector<ScriptElement>& elements) {
  const auto before = [](const ScriptToken& a, const ScriptToken& b) {
    return a.offset < b.offset;
  };
  // The scripts of most dictionaries come in file order: the sort and its buffer are spared
  // (3 % of BM_lsp_keystroke_dictionary/dense_tags_one_literal_8_dictionaries).
  if (!std::is_sorted(tokens.begin(), tokens.end(), before))
    std::stable_sort(tokens.begin(), tokens.end(), before);
  std::size_t kept = 0;
  for (const ScriptToken& t : tokens)
    if (kept == 0 || t.offset >= tokens[kept - 1].offset + tokens[kept - 1].length)
      tokens[kept++] = t;
  tokens.resize(kept);
  for (ScriptElement& e : elements) e.begin = std::numeric_limits<std::uint32_t>::max();
  for (const ScriptToken& t : tokens) {
    if (t.element == kNoScriptElement) continue;
    ScriptElement& e = elements[t.element];
    e.begin = std::min(e.begin, t.offset);
    e.end = std::max(e.end, t.offset + t.length);
  }
}

Json Server::SemanticTokens(const Json& params, bool ranged) {
  const SemanticTokensParams read = ReadSemanticTokensParams(params, ranged);
  OpenDocument& open = DocumentAt(read.uri);
  if (!open.analysed) Analyse(open);
  const std::string& text = open.text;
  std::size_t begin = 0, end = text.size();
  if (read.range) {
    begin = OffsetOf(text, read.range->start, encoding_);
    end = std::max(begin, OffsetOf(text, read.range->end, encoding_));
  }
  TokenWriter tokens(text, encoding_);
  // Spans and tokens are in file order: the first one that reaches into the range is found by
  // halving. A document has either.
  auto it = std::partition_point(open.spans.begin(), open.spans.end(), [&](const ElementSpan& s) {
    return std::size_t{s.offset} + s.length <= begin;
  });
  for (; it != open.spans.end() && it->offset < end; ++it) AddElementTokens(tokens, text, *it);
  auto token = std::partition_point(
      open.script_tokens.begin(), open.script_tokens.end(),
      [&](const ScriptToken& t) { return std::size_t{t.offset} + t.length <= begin; });
  for (; token != open.script_tokens.end() && token->offset < end; ++token)
    tokens.Add(token->offset, std::size_t{token->offset} + token->length,
               static_cast<TokenType>(token->type));
  return Json{{"data", tokens.Take()}};
}

}  // namespace ssp::lsp
