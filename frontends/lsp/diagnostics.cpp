#include <algorithm>
#include <utility>
#include <vector>

#include "misreading.h"
#include "protocol.h"
#include "script_source.h"
#include "semantic_tokens.h"
#include "server.h"

namespace ssp::lsp {

namespace {

// What a quick fix says it does: the text that the edit makes of the finding's place, where
// that is short and on one line, else the change itself.
std::string FixTitle(std::string_view text, const Finding& f, const Edit& edit) {
  const std::size_t begin = std::min(f.offset, edit.offset);
  const std::size_t end = std::max(f.offset + f.length, edit.offset + edit.length);
  const std::string_view old = text.substr(edit.offset, edit.length);
  std::string result(text.substr(begin, edit.offset - begin));
  result += edit.replacement;
  result += text.substr(edit.offset + edit.length, end - std::min(end, edit.offset + edit.length));
  constexpr std::size_t kShortTitle = 40;
  if (result.size() <= kShortTitle &&
      std::none_of(result.begin(), result.end(), [](char c) { return IsLineEnd(c); }))
    return "Write " + result;
  if (old.empty()) return "Insert " + edit.replacement;
  return "Replace " + std::string(old) + " with " + edit.replacement;
}

constexpr const char* kReopen =
    "reopen with encoding Shift_JIS (Neovim: :e ++enc=cp932, and fileencodings=ucs-bom,utf-8,cp932 "
    "for the next time; VS Code: Reopen with Encoding, Japanese (Shift JIS)); it is checked when "
    "it reads right";

// What the note of a misread document says: the sign, where it is, and how to read it right.
std::string MisreadingMessage(std::string_view text, const MisreadingFound& misread,
                              PositionEncoding encoding) {
  const Position at = PositionWalker(text, encoding).At(misread.offset);
  const std::string where = std::to_string(at.line + 1) + ":" + std::to_string(at.character + 1);
  if (misread.kind == Misreading::kReplacementCharacter)
    return "the document holds U+FFFD at " + where +
           ", the character an editor puts for bytes it could not decode: the file was read in "
           "another encoding than its own; if it is a code page 932 script, " +
           kReopen;
  return "the document looks like code page 932 (Shift_JIS) read as Latin-1 or Windows-1252: at " +
         where + " its bytes read \"" + misread.sample + "\" in code page 932; " + kReopen;
}

}  // namespace

Json Server::NoteAtStart(int severity, std::string message) {
  return ToJson(Diagnostic{{}, severity, std::nullopt, std::move(message)});
}

void Server::Analyse(OpenDocument& open) {
  open.analysed = true;
  open.published = false;
  // The last text's results go before the new ones are made, their storage with them.
  open.spans = {};
  open.script_tokens = {};
  open.script_elements = {};
  open.fixes = {};
  open.diagnostics = Json::array();
  const std::string& text = open.text;
  // A text that the editor decoded wrongly would be a finding on every line: it gets one note
  // that says how to read it right, and nothing else.
  if (const MisreadingFound misread = FindMisreading(text); misread.kind != Misreading::kNone) {
    open.diagnostics.push_back(NoteAtStart(1, MisreadingMessage(text, misread, encoding_)));
    return;
  }
  const DocumentSetup setup = SetupFor(open.uri);
  if (!setup.config_error.empty())
    open.diagnostics.push_back(NoteAtStart(1, setup.config_error + " (checked without it)"));
  const FileSetup& file = setup.file;
  std::vector<Finding> findings;
  try {
    // Only the findings that are published are made: a document full of mistakes would
    // otherwise cost hundreds of bytes for each.
    const FindingLimit limit{settings_.max_per_file, file.levels.On()};
    open_texts_ = OpenTexts();
    DocumentCheck checked = Session().CheckDocument(PathOfUri(open.uri).value_or(""), open.text,
                                                    file, limit, ScriptSpansInto(open));
    open_texts_.clear();
    if (!checked.not_checked.empty())
      open.diagnostics.push_back(NoteAtStart(3, checked.not_checked));
    if (checked.dictionary) {
      SortScriptTokens(open.script_tokens, open.script_elements);
      for (std::string& problem : checked.problems)
        open.diagnostics.push_back(NoteAtStart(2, std::move(problem)));
    } else {
      // Where each element stands, for highlighting, as the checker placed it.
      open.spans = std::move(checked.check.spans);
    }
    findings = std::move(checked.check.findings);
  } catch (const std::exception& e) {
    // The parse raised (a faulty pattern line) or its elements do not cover the text.
    open.spans.clear();
    open.script_tokens.clear();
    open.script_elements.clear();
    open.diagnostics.push_back(
        NoteAtStart(1, std::string("the document could not be parsed: ") + e.what()));
    return;
  }

  // Every start and end, of the findings and of their edits, placed in one pass over the text:
  // they are not in order, as a finding may reach past the start of the next.
  std::vector<const Finding*> shown;
  for (const Finding& f : findings) {
    if (settings_.max_per_file != 0 && shown.size() == settings_.max_per_file) break;
    shown.push_back(&f);
  }
  // Six places a finding: its start and end, its edit's, its suggestion's.
  constexpr std::size_t kPlaces = 6;
  std::vector<std::pair<std::size_t, std::size_t>> offsets;  // offset, kPlaces * finding + which
  offsets.reserve(kPlaces * shown.size());
  const auto place_edit = [&](const std::optional<Edit>& edit, std::size_t slot) {
    if (!edit) return;
    offsets.emplace_back(edit->offset, slot);
    offsets.emplace_back(edit->offset + edit->length, slot + 1);
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Finding& f = *shown[i];
    offsets.emplace_back(f.offset, kPlaces * i);
    offsets.emplace_back(f.offset + f.length, kPlaces * i + 1);
    place_edit(f.edit, kPlaces * i + 2);
    place_edit(f.suggestion, kPlaces * i + 4);
  }
  std::sort(offsets.begin(), offsets.end());
  std::vector<Position> positions(kPlaces * shown.size());
  PositionWalker walker(text, encoding_);
  for (const auto& [offset, slot] : offsets) positions[slot] = walker.At(offset);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Finding& f = *shown[i];
    const Position* at = &positions[kPlaces * i];
    const Range range{at[0], at[1]};
    open.diagnostics.push_back(DiagnosticOf(f, range.start, range.end));
    if (f.edit)
      open.fixes.push_back({range,
                            f.rule,
                            {at[2], at[3]},
                            f.edit->replacement,
                            FixTitle(text, f, *f.edit),
                            f.edit->safe,
                            open.diagnostics.back()});
    // The did-you-mean: a fix that changes what the script does, so never the preferred one.
    if (f.suggestion)
      open.fixes.push_back({range,
                            f.rule,
                            {at[4], at[5]},
                            f.suggestion->replacement,
                            FixTitle(text, f, *f.suggestion),
                            false,
                            open.diagnostics.back()});
  }
}

Json Server::DiagnosticOf(const Finding& f, Position start, Position end) const {
  const int set = settings_.severities[static_cast<std::size_t>(f.rule)];
  const int severity = set != 0 ? set : f.severity == Severity::kError ? 1 : 2;
  return ToJson(Diagnostic{{start, end}, severity, std::string(RuleName(f.rule)), f.message});
}

void Server::PublishPending() {
  for (auto& [uri, open] : documents_) {
    if (open.published) continue;
    if (!open.analysed) Analyse(open);
    Publish(uri, open.diagnostics, open.version);
    open.published = true;
    open.diagnostics = Json();
  }
}

void Server::Publish(const std::string& uri, const Json& diagnostics, const Json& version) {
  Json params{{"uri", uri}, {"diagnostics", diagnostics}};
  if (!version.is_null()) params["version"] = version;
  Send(Notification("textDocument/publishDiagnostics", std::move(params)));
}

}  // namespace ssp::lsp
