/*
 * Ties open documents to the session that checks them. ScriptSpansInto makes the callback that
 * turns each script found in a document into its tokens and elements, which hover later reads.
 * OpenTexts and ForgetDictionary turn the client's URIs into normal paths, so that different
 * spellings of a path meet in one key.
 */
#include <filesystem>
#include <span>
#include <utility>

#include "protocol.h"
#include "semantic_tokens.h"
#include "server.h"

namespace ssp::lsp {

namespace {

// The path of a file: URI as GhostFinder writes the paths of a ghost's files (absolute, normal).
std::optional<std::filesystem::path> NormalPathOfUri(std::string_view uri) {
  const std::optional<std::string> path = PathOfUri(uri);
  if (!path) return std::nullopt;
  std::error_code error;
  // Normalising is purely lexical: "/a/b/../c" becomes "/a/c", and symbolic links are not
  // resolved.
  std::filesystem::path absolute = std::filesystem::absolute(*path, error).lexically_normal();
  if (error) return std::nullopt;
  return absolute;
}

}  // namespace

ScriptSpansTo Server::ScriptSpansInto(OpenDocument& open) {
  // The callback holds open by reference and only appends, so the document must outlive it and
  // Analyse empties both lists first.
  return [&open](const ScriptSpans& found) {
    ScriptTokenWriter tokens(found, open.text, open.script_tokens);
    // A number that differs from the last script's: the elements of one script are one run.
    const std::uint32_t script =
        open.script_elements.empty() ? 0 : open.script_elements.back().script + 1;
    for (const ElementSpan& at : found.spans) {
      const ElementKind kind = at.kind;
      std::uint32_t element = kNoScriptElement;
      if (kind != ElementKind::kString) {
        // The index is taken before the push, so it names the element about to be added; plain
        // text keeps kNoScriptElement, which hover skips.
        element = static_cast<std::uint32_t>(open.script_elements.size());
        open.script_elements.push_back(
            {std::string(std::string_view(found.script.text).substr(at.offset, at.length)), kind, 0,
             0, script});
      }
      tokens.Element(element, at.offset);
      AddElementTokens(tokens, found.script.text, at);
    }
  };
}

std::map<std::filesystem::path, std::string_view> Server::OpenTexts() const {
  // The views point into documents_, so the map must be dropped before a text changes or closes.
  std::map<std::filesystem::path, std::string_view> texts;
  for (const auto& [uri, open] : documents_)
    if (std::optional<std::filesystem::path> path = NormalPathOfUri(uri))
      texts.emplace(std::move(*path), open.text);
  return texts;
}

bool Server::ForgetDictionary(std::string_view uri) {
  const std::optional<std::filesystem::path> path = NormalPathOfUri(uri);
  if (!path) return false;
  return session_ && session_->ForgetDictionary(*path);
}

}  // namespace ssp::lsp
