#include "semantic_tokens.h"

#include <algorithm>
#include <limits>
#include <span>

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
          // A document is under 4 GiB, as its spans are: every number fits 32 bits.
          Push(delta_line);
          Push(delta_line == 0 ? from.character - last_.character : from.character);
          Push(to.character - from.character);
          Push(type);
          Push(0);
          last_ = from;
        }
      }
      begin = stop;
      while (begin < end && IsLineEnd(text_[begin])) ++begin;
    }
  }

  std::vector<std::uint32_t> Take() { return std::move(data_); }

 private:
  void Push(std::size_t n) { data_.push_back(static_cast<std::uint32_t>(n)); }

  std::string_view text_;
  PositionWalker walker_;
  Position last_;
  std::vector<std::uint32_t> data_;
};

}  // namespace

// The tokens in file order, each byte in one: a literal that two scripts share (a function's
// -- groups) is said once.
void SortScriptTokens(std::vector<ScriptToken>& tokens, std::vector<ScriptElement>& elements) {
  const auto before = [](const ScriptToken& a, const ScriptToken& b) {
    return a.offset < b.offset;
  };
  // The scripts of most dictionaries come in file order: the sort and its buffer are spared
  // (bench/README.md says what that saves on a keystroke in a ghost's dictionary).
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

std::vector<std::uint32_t> Server::TokenData(OpenDocument& open, std::optional<Range> range) {
  if (!open.analysed) Analyse(open);
  const std::string& text = open.text;
  std::size_t begin = 0, end = text.size();
  if (range) {
    begin = OffsetOf(text, range->start, encoding_);
    end = std::max(begin, OffsetOf(text, range->end, encoding_));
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
  return tokens.Take();
}

Json Server::SemanticTokens(const Json& params, bool ranged) {
  const SemanticTokensParams read = ReadSemanticTokensParams(params, ranged);
  OpenDocument& open = DocumentAt(read.uri);
  std::vector<std::uint32_t> data = TokenData(open, read.range);
  if (ranged) return Json{{"data", std::move(data)}};
  // The whole document's tokens are kept under a new id, for the next delta to start from.
  open.tokens_id = std::to_string(next_tokens_id_++);
  Json result{{"resultId", open.tokens_id}, {"data", data}};
  open.tokens = std::move(data);
  return result;
}

Json Server::SemanticTokensDelta(const Json& params) {
  const SemanticTokensDeltaParams read = ReadSemanticTokensDeltaParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  std::vector<std::uint32_t> data = TokenData(open, std::nullopt);
  const bool known = !open.tokens_id.empty() && read.previous_result_id == open.tokens_id;
  open.tokens_id = std::to_string(next_tokens_id_++);
  Json result{{"resultId", open.tokens_id}};
  if (!known) {
    // Tokens the server no longer holds: the whole document's, as a full request gets them.
    result["data"] = data;
  } else {
    // One edit: what lies between the longest common start and the longest common end. The
    // tokens are relative to the one before, so those after an edit of the text stay the same
    // numbers but for the first.
    const std::vector<std::uint32_t>& old = open.tokens;
    std::size_t same_start = 0;
    while (same_start < old.size() && same_start < data.size() &&
           old[same_start] == data[same_start])
      ++same_start;
    std::size_t same_end = 0;
    while (same_end < old.size() - same_start && same_end < data.size() - same_start &&
           old[old.size() - 1 - same_end] == data[data.size() - 1 - same_end])
      ++same_end;
    Json edits = Json::array();
    if (same_start + same_end != old.size() || same_start + same_end != data.size()) {
      edits.push_back({{"start", same_start},
                       {"deleteCount", old.size() - same_start - same_end},
                       {"data", std::span<const std::uint32_t>(data).subspan(
                                    same_start, data.size() - same_start - same_end)}});
    }
    result["edits"] = std::move(edits);
  }
  open.tokens = std::move(data);
  return result;
}

}  // namespace ssp::lsp
