#include <algorithm>

#include "protocol.h"
#include "server.h"
#include "shell_check.h"
#include "tag_help.h"

namespace ssp::lsp {

namespace {

bool Before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

}  // namespace

Json Server::Hover(const Json& params) {
  const TextDocumentPositionParams read = ReadTextDocumentPositionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  const Position position = read.position;
  if (!open.analysed) Analyse(open);
  const std::string& text = open.text;
  if (Json word = ShellWordHover(open, position); !word.is_null()) return word;
  // A word that the checker found is no meta word stands in text: the fix of its finding says
  // where.
  for (const QuickFix& fix : open.fixes) {
    if (fix.rule != RuleId::kUnknownMeta || !fix.safe || Before(position, fix.range.start) ||
        Before(fix.range.end, position))
      continue;
    const std::size_t begin = OffsetOf(text, fix.range.start, encoding_);
    const std::size_t end = OffsetOf(text, fix.range.end, encoding_);
    return ToJson(HoverResult{
        UnknownMetaMarkdown(std::string_view(text).substr(begin, end - begin)), fix.range});
  }
  const std::size_t offset = OffsetOf(text, position, encoding_);
  if (!open.script_tokens.empty()) return ScriptHover(open, offset);
  // The element under the cursor, or the one that ends right before it.
  auto it = std::partition_point(open.spans.begin(), open.spans.end(), [&](const ElementSpan& s) {
    return std::size_t{s.offset} + s.length <= offset;
  });
  if (it == open.spans.end() || it->offset > offset || it->kind == ElementKind::kString) {
    if (it == open.spans.begin()) return nullptr;
    --it;
    if (std::size_t{it->offset} + it->length != offset || it->kind == ElementKind::kString)
      return nullptr;
  }
  const std::string_view element = std::string_view(text).substr(it->offset, it->length);
  std::string markdown = HoverMarkdown(element, it->kind, offset - it->offset);
  if (markdown.empty()) return nullptr;
  if (it->kind == ElementKind::kTag && SurfaceOfTag(element)) {
    // The character speaking: the last \0, \1, \p[N] before the tag, from the file's start.
    std::size_t scope = 0;
    for (auto before = open.spans.begin(); before != it; ++before)
      if (before->kind == ElementKind::kTag)
        scope = SpeakerAfter(std::string_view(text).substr(before->offset, before->length), scope);
    markdown += SurfaceHover(open.uri, scope, element);
  }
  PositionWalker walker(text, encoding_);
  const Position start = walker.At(it->offset);
  const Position end = walker.At(std::size_t{it->offset} + it->length);
  return ToJson(HoverResult{markdown, {start, end}});
}

Json Server::ScriptHover(const OpenDocument& open, std::size_t offset) {
  // The token under the cursor, or the one that ends right before it, of a tag or meta word.
  const std::vector<ScriptToken>& tokens = open.script_tokens;
  auto it = std::partition_point(tokens.begin(), tokens.end(), [&](const ScriptToken& t) {
    return std::size_t{t.offset} + t.length <= offset;
  });
  if (it == tokens.end() || it->offset > offset || it->element == kNoScriptElement) {
    if (it == tokens.begin()) return nullptr;
    --it;
    if (std::size_t{it->offset} + it->length != offset || it->element == kNoScriptElement)
      return nullptr;
  }
  const ScriptElement& element = open.script_elements[it->element];
  std::string markdown = HoverMarkdown(element.text, element.kind, it->at + (offset - it->offset));
  if (markdown.empty()) return nullptr;
  if (element.kind == ElementKind::kTag && SurfaceOfTag(element.text)) {
    // The character speaking: the last \0, \1, \p[N] before the tag in its script, whose
    // elements are one run.
    std::size_t first = it->element;
    while (first > 0 && open.script_elements[first - 1].script == element.script) --first;
    std::size_t scope = 0;
    for (std::size_t i = first; i < it->element; ++i)
      if (open.script_elements[i].kind == ElementKind::kTag)
        scope = SpeakerAfter(open.script_elements[i].text, scope);
    markdown += SurfaceHover(open.uri, scope, element.text);
  }
  PositionWalker walker(open.text, encoding_);
  const Position start = walker.At(element.begin);
  const Position end = walker.At(element.end);
  return ToJson(HoverResult{markdown, {start, end}});
}

}  // namespace ssp::lsp
