#include <filesystem>
#include <span>
#include <utility>

#include "folder_walk.h"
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
  std::filesystem::path absolute = std::filesystem::absolute(*path, error).lexically_normal();
  if (error) return std::nullopt;
  return absolute;
}

}  // namespace

std::optional<std::vector<Finding>> Server::DictionaryFindings(OpenDocument& open,
                                                               const DocumentSetup& setup,
                                                               const ScanSwitches& switches) {
  const std::string& choice = setup.file.dialect;
  const std::optional<std::string> path = PathOfUri(open.uri);
  if (choice == "plain" || !path) return std::nullopt;
  const dialects::Dialect* chosen = choice == "auto" ? nullptr : dialects::DialectNamed(choice);
  GhostFinder::Place place = ghosts_.For(*path);
  if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
  const ElementsOf elements_of = [&](std::string_view cp932) {
    return options_.parse(cp932, setup.parse).ToElements();
  };
  // Where the elements of the document's scripts stand, for highlighting and hover.
  const ScriptSpansTo spans_to = [&](const ScriptSpans& found) {
    ScriptTokenWriter tokens(found, open.text, open.script_tokens);
    for (const ElementSpan& at : found.spans) {
      const ElementKind kind = at.kind;
      std::uint32_t element = kNoScriptElement;
      if (kind != ElementKind::kString) {
        element = static_cast<std::uint32_t>(open.script_elements.size());
        open.script_elements.push_back(
            {std::string(std::string_view(found.script.text).substr(at.offset, at.length)), kind});
      }
      tokens.Element(element, at.offset);
      AddElementTokens(tokens, found.script.text, at);
    }
  };
  std::vector<std::string> problems;
  FileCheck check;
  if (place.ghost != nullptr && place.loaded) {
    // The script code page that the settings choose, else the dictionary's charset.
    problems = place.ghost->files.problems;
    const std::span<const dialects::GhostFile> files = place.ghost->files.loaded;
    GhostDictionaries& known = dictionaries_[place.ghost->files.master];
    const std::map<std::filesystem::path, std::string_view> open_texts = OpenTexts();
    check = CheckDictionaryText(
        *place.ghost->dialect, files, *place.loaded, open.text,
        {EncodingChoice::kUtf8, settings_.script_code_page, switches}, elements_of,
        [&](std::size_t k) { return DictionaryText(known, files[k], open_texts); }, problems,
        spans_to);
    // What the ghost no longer loads is not kept.
    std::erase_if(known,
                  [&](const auto& kept) { return !place.ghost->index.contains(kept.first); });
  } else if (place.ghost != nullptr && chosen == nullptr) {
    // As check does, a file of a ghost that its configuration leaves out is not checked; the
    // note that says so is only for a file that could hold scripts (not descript.txt, readme).
    if (!IsNotScriptName(std::filesystem::path(*path).filename().string()))
      open.diagnostics.push_back(NoteAtStart(
          3, "not checked: the " + std::string(place.ghost->dialect->Name()) + " ghost in " +
                 place.ghost->files.master.string() + " does not load this file"));
    return std::vector<Finding>{};
  } else if (chosen == nullptr) {
    return std::nullopt;
  } else {
    // A dictionary in no ghost of the dialect chosen for it, or left out by its ghost, on its
    // own, in the encoding that ssparse.toml gives.
    const dialects::TextEncoding encoding = setup.file.encoding == EncodingChoice::kCp932
                                                ? dialects::TextEncoding::kCp932
                                                : dialects::TextEncoding::kUtf8;
    const dialects::GhostFile alone{*path, encoding, ""};
    check = CheckDictionaryText(
        *chosen, std::span(&alone, 1), 0, open.text,
        {EncodingChoice::kUtf8, setup.script_code_page, switches}, elements_of,
        [](std::size_t) { return std::optional<std::string_view>(); }, problems, spans_to);
  }
  SortScriptTokens(open.script_tokens, open.script_elements);
  for (const std::string& problem : problems) open.diagnostics.push_back(NoteAtStart(2, problem));
  return setup.levels.Apply(std::move(check.findings));
}

std::optional<std::string_view> Server::DictionaryText(
    GhostDictionaries& known, const ssp::dialects::GhostFile& file,
    const std::map<std::filesystem::path, std::string_view>& open_texts) {
  if (const auto open = open_texts.find(file.path); open != open_texts.end()) return open->second;
  // Stamped before it is read: a change while it is read shows at the next use.
  const std::optional<FileStamp> stamp = StampOf(file.path.string());
  const auto [at, first_use] = known.try_emplace(file.path);
  DictionaryFile& kept = at->second;
  if (first_use || kept.stamp != stamp || kept.encoding != file.encoding)
    kept = {stamp, file.encoding, DictionaryTextOfFile(file)};
  if (!kept.utf8) return std::nullopt;
  return *kept.utf8;
}

std::map<std::filesystem::path, std::string_view> Server::OpenTexts() const {
  std::map<std::filesystem::path, std::string_view> texts;
  for (const auto& [uri, open] : documents_)
    if (std::optional<std::filesystem::path> path = NormalPathOfUri(uri))
      texts.emplace(std::move(*path), open.text);
  return texts;
}

bool Server::ForgetDictionary(std::string_view uri) {
  const std::optional<std::filesystem::path> path = NormalPathOfUri(uri);
  if (!path) return false;
  bool kept = false;
  for (auto& [master, known] : dictionaries_) kept = known.erase(*path) != 0 || kept;
  return kept;
}

}  // namespace ssp::lsp
