#include "check_dialect.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ssp {

namespace {

EncodingChoice ChoiceOf(dialects::TextEncoding encoding) {
  return encoding == dialects::TextEncoding::kUtf8 ? EncodingChoice::kUtf8 : EncodingChoice::kCp932;
}

// The offsets of the placeholders in a script, in increasing order.
std::vector<std::size_t> PlaceholdersIn(std::string_view text, std::string_view placeholder) {
  std::vector<std::size_t> at;
  for (std::size_t i = text.find(placeholder); i != std::string_view::npos;
       i = text.find(placeholder, i + placeholder.size()))
    at.push_back(i);
  return at;
}

// Whether [offset, offset + length] (the byte after included, for a tag whose parameter is the
// placeholder) overlaps a placeholder.
bool TouchesPlaceholder(const std::vector<std::size_t>& placeholders, std::size_t size,
                        std::size_t offset, std::size_t length) {
  const std::size_t first = offset >= size - 1 ? offset - (size - 1) : 0;
  const auto it = std::lower_bound(placeholders.begin(), placeholders.end(), first);
  return it != placeholders.end() && *it <= offset + length;
}

// Whether a finding is about text computed at run time, and so not reported: it covers a
// placeholder, or its tag takes the placeholder after it as its parameter. A section left open
// is not: its tag opens it whatever value its parameter gets or what follows it, as with any
// text there.
bool AboutComputedText(const Finding& f, const std::vector<std::size_t>& placeholders,
                       std::size_t size) {
  return f.rule != RuleId::kOpenSection &&
         TouchesPlaceholder(placeholders, size, f.offset, f.length);
}

// The edit of a script's finding as an edit of its dictionary, when it falls inside one
// literal's text: the bytes it replaces, with the one before them and the one after them (the
// one it inserts before), are consecutive bytes of the dictionary, the same bytes. An edit at
// either end of a script, beside a macro's text or an embedded value, at a join of pieces, a
// doubled quote or a continued line could change the code around the literal: none is made.
std::optional<Edit> EditInDictionary(const Edit& e, const dialects::Script& script,
                                     std::string_view file) {
  const std::size_t after = e.offset + e.length;  // the byte after, or the one inserted before
  if (e.offset == 0 || after >= script.origin.size() ||
      DictionaryRunEnd(script, file, e.offset - 1, after + 1) != after + 1)
    return std::nullopt;
  Edit moved = e;
  moved.offset = script.origin[e.offset];
  return moved;
}

// The finding f of script moved to the dictionary: its offset and length there, its text read
// there, its edit where it stays inside a literal.
Finding InDictionary(Finding f, const dialects::Script& script, const SourceText& dictionary) {
  const std::vector<std::uint32_t>& origin = script.origin;
  const Characters characters = dictionary.FileCharacters();
  const std::string_view file = dictionary.file;
  const std::size_t begin =
      f.offset < origin.size() ? origin[f.offset] : static_cast<std::size_t>(origin.back()) + 1;
  std::size_t end = begin;
  if (f.length != 0 && f.offset + f.length <= origin.size()) {
    const std::size_t last = origin[f.offset + f.length - 1];
    end = last + CharacterLength(file, std::min(last, file.size() - 1), characters);
  }
  if (f.length != 0 && end <= begin && begin < file.size())
    end = begin + CharacterLength(file, begin, characters);
  f.offset = std::min(begin, file.size());
  f.length = std::min(end, file.size()) - f.offset;
  std::string text = dictionary.Utf8At(f.offset, f.length);
  // A message that quotes text with a placeholder in it (a section's tag whose parameter is
  // computed) quotes what the dictionary says there instead.
  if (f.text.find(dialects::kUtf8Placeholder) != std::string::npos) {
    if (const std::size_t at = f.message.find(f.text); at != std::string::npos)
      f.message.replace(at, f.text.size(), text);
  }
  f.text = std::move(text);
  if (f.edit) f.edit = EditInDictionary(*f.edit, script, file);
  if (f.suggestion) f.suggestion = EditInDictionary(*f.suggestion, script, file);
  return f;
}

// A finding of a script that the dialect took for one although it may be data: a warning that
// says why, without an edit (which would change the data).
Finding InDoubt(Finding f, std::string_view doubt) {
  if (doubt.empty()) return f;
  f.severity = Severity::kWarning;
  f.in_doubt = true;
  f.message += " (checked as a script, though it may be data: ";
  f.message += doubt;
  f.message += ")";
  f.edit.reset();
  f.suggestion.reset();
  return f;
}

// Whether f is an unknown command word that the ghost's own code looks for in its scripts: a
// marker of its own, not a misspelt command.
bool IsOwnCommand(const Finding& f, const dialects::Script& script) {
  if (f.rule != RuleId::kUnknownCommand || !script.own_commands) return false;
  const std::string_view word = std::string_view(script.text).substr(f.offset, f.length);
  return std::binary_search(script.own_commands->begin(), script.own_commands->end(), word);
}

// A dialect's remark as a finding of the script, with its rule's severity.
Finding RemarkFinding(const dialects::ScriptRemark& remark) {
  Finding f;
  f.severity = RuleOf(remark.rule).severity;
  f.rule = remark.rule;
  f.message = remark.message;
  f.offset = remark.offset;
  f.length = remark.length;
  return f;
}

// The findings of one script, as the checker gives them for a file that holds only it.
std::vector<Finding> ScriptFindings(const dialects::Script& script, std::size_t index,
                                    dialects::TextEncoding encoding, const CheckSettings& settings,
                                    const ElementsOf& elements_of, const ScriptSpansTo& spans_to,
                                    GhostPass* pass) {
  std::vector<EncodingProblem> problems;
  SourceText source = DecodeSource(script.text, ChoiceOf(encoding), problems);
  const bool meant_for_cp932 = settings.script_code_page == ScriptCodePage::kCodePage932 ||
                               (settings.script_code_page == ScriptCodePage::kSameAsFile &&
                                source.encoding == Encoding::kCp932);
  std::vector<Finding> findings =
      EncodingFindings(source, problems, meant_for_cp932, settings.rules);
  std::vector<Finding> more = ZeroByteFindings(source, BlankZeroBytes(source), settings.rules);
  findings.insert(findings.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  const std::vector<Element> elements = elements_of(source.Cp932());
  // The pass reads the elements where the checker placed them: they are placed once.
  std::vector<ElementSpan> spans;
  more = CheckScript(source, elements, settings.switches,
                     spans_to || pass != nullptr ? &spans : nullptr,
                     {.max = 0, .shown = settings.rules});
  findings.insert(findings.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  if (settings.ghost_check) {
    more = settings.ghost_check(source, ScriptElements::From(source.Cp932(), elements));
    findings.insert(findings.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
  }
  if (spans_to) spans_to({script, spans});
  if (pass != nullptr) pass->Read(index, elements, spans);
  return findings;
}

}  // namespace

std::size_t DictionaryRunEnd(const dialects::Script& script, std::string_view dictionary,
                             std::size_t i, std::size_t limit) {
  const std::vector<std::uint32_t>& origin = script.origin;
  limit = std::min(limit, origin.size());
  const auto same = [&](std::size_t k) {
    return origin[k] < dictionary.size() && dictionary[origin[k]] == script.text[k];
  };
  if (i >= limit || !same(i)) return i;
  std::size_t end = i + 1;
  while (end < limit && origin[end] == origin[end - 1] + 1 && same(end)) ++end;
  return end;
}

std::vector<FileCheck> CheckDictionaries(
    const dialects::Dialect& dialect, std::span<const dialects::Dictionary> dictionaries,
    const CheckSettings& settings, const ElementsOf& elements_of, std::optional<std::size_t> only,
    const ScriptSpansTo& spans_to, const GhostPassOf& pass_of) {
  std::vector<FileCheck> checks(dictionaries.size());
  // A pass needs what the dictionaries define, which the dialect finds in the same read as the
  // scripts.
  dialects::Reading reading =
      pass_of ? dialect.Read(dictionaries) : dialects::Reading{dialect.Scripts(dictionaries), {}};
  const std::unique_ptr<GhostPass> pass =
      pass_of ? pass_of(dictionaries, std::move(reading.definitions)) : nullptr;
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    if (only && k != *only) continue;
    std::vector<EncodingProblem> unused;  // each script's own are reported
    checks[k].source =
        DecodeSource(dictionaries[k].bytes, ChoiceOf(dictionaries[k].encoding), unused);
  }
  const std::vector<dialects::Script>& scripts = reading.scripts;
  for (std::size_t index = 0; index < scripts.size(); ++index) {
    const dialects::Script& script = scripts[index];
    if (script.text.empty() || (only && script.dictionary != *only)) continue;
    const dialects::TextEncoding encoding = dictionaries[script.dictionary].encoding;
    const std::string_view placeholder = dialects::PlaceholderIn(encoding);
    const std::vector<std::size_t> placeholders = PlaceholdersIn(script.text, placeholder);
    FileCheck& check = checks[script.dictionary];
    for (Finding& f :
         ScriptFindings(script, index, encoding, settings, elements_of, spans_to, pass.get()))
      if (!AboutComputedText(f, placeholders, placeholder.size()) && !IsOwnCommand(f, script))
        check.findings.push_back(
            InDictionary(InDoubt(std::move(f), script.doubt), script, check.source));
    for (const dialects::ScriptRemark& remark : dialect.Remarks(script, settings.rules))
      check.findings.push_back(InDictionary(RemarkFinding(remark), script, check.source));
  }
  if (pass != nullptr) {
    for (GhostPass::ScriptFinding& f : pass->Findings()) {
      const dialects::Script& script = scripts[f.script];
      FileCheck& check = checks[script.dictionary];
      check.findings.push_back(
          InDictionary(InDoubt(std::move(f.finding), script.doubt), script, check.source));
    }
  }
  for (FileCheck& check : checks) {
    std::vector<Finding>& findings = check.findings;
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    // A macro's text is checked wherever it is used; each finding of one place is said once.
    findings.erase(std::unique(findings.begin(), findings.end(),
                               [](const Finding& a, const Finding& b) {
                                 return a.offset == b.offset && a.rule == b.rule &&
                                        a.message == b.message;
                               }),
                   findings.end());
  }
  return checks;
}

std::optional<std::string> DictionaryTextOfFile(const dialects::GhostFile& file) {
  std::ifstream in(file.path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) return std::nullopt;
  if (file.encoding == dialects::TextEncoding::kCp932) {
    std::vector<EncodingProblem> unused;  // only what it defines is used
    const std::size_t size = bytes.size();
    bytes = DecodeSource(std::move(bytes), EncodingChoice::kCp932, unused).Utf8At(0, size);
  }
  return bytes;
}

FileCheck CheckDictionaryText(const dialects::Dialect& dialect,
                              std::span<const dialects::GhostFile> files, std::size_t index,
                              std::string text, CheckSettings settings,
                              const ElementsOf& elements_of, const DictionaryTexts& texts_of,
                              std::vector<std::string>& problems, const ScriptSpansTo& spans_to,
                              const GhostPassOf& pass_of) {
  std::vector<dialects::Dictionary> dictionaries(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    dialects::Dictionary& d = dictionaries[k];
    d.path = files[k].path.string();
    d.encoding = dialects::TextEncoding::kUtf8;
    if (k == index) {
      d.bytes = std::move(text);
    } else if (const std::optional<std::string_view> other = texts_of(k)) {
      d.bytes = *other;
    } else {
      problems.push_back("cannot read the dictionary " + d.path);
    }
  }
  if (settings.script_code_page == ScriptCodePage::kSameAsFile &&
      files[index].encoding == dialects::TextEncoding::kCp932)
    settings.script_code_page = ScriptCodePage::kCodePage932;
  return std::move(CheckDictionaries(dialect, dictionaries, settings, elements_of, index, spans_to,
                                     pass_of)[index]);
}

GhostFinder::GhostFinder(const ghost::FileTree* tree)
    : tree_(tree), lookup_(tree != nullptr ? std::make_unique<ghost::Lookup>(*tree) : nullptr) {}

GhostFinder::Place GhostFinder::For(const std::filesystem::path& file) {
  std::filesystem::path path;
  if (tree_ != nullptr) {
    // The tree's own path of the file where it is in the tree; else as written, normalized.
    const std::optional<std::string> found = lookup_->Find(file.generic_string());
    path = found ? *found : ghost::Normalized(file.generic_string());
  } else {
    std::error_code error;
    path = std::filesystem::absolute(file, error).lexically_normal();
    if (error) return {};
  }
  for (std::filesystem::path folder = path.parent_path();; folder = folder.parent_path()) {
    if (const FoundGhost* ghost = GhostOf(folder)) {
      const auto it = ghost->index.find(path);
      if (it != ghost->index.end()) return {ghost, it->second};
      const std::filesystem::path below = path.lexically_relative(ghost->files.master);
      if (!below.empty() && *below.begin() != "..")
        return {ghost, std::nullopt, ghost->not_loaded.contains(path)};
    }
    if (folder == folder.parent_path()) return {};
  }
}

// On disk a tree rooted at the folder, so that the folder is taken as written; in a tree the
// folder as the tree has it.
std::optional<dialects::GhostFiles> GhostFinder::Discover(const dialects::Dialect& dialect,
                                                          const std::filesystem::path& folder) {
  if (tree_ == nullptr) return dialect.Discover(folder);
  return dialect.DiscoverIn(*lookup_, folder.generic_string());
}

const FoundGhost* GhostFinder::GhostOf(const std::filesystem::path& folder) {
  const auto known = by_folder_.find(folder);
  if (known != by_folder_.end()) return known->second;
  const FoundGhost* ghost = nullptr;
  for (const std::string_view name : dialects::DialectNames()) {
    const dialects::Dialect* dialect = dialects::DialectNamed(name);
    std::optional<dialects::GhostFiles> files = Discover(*dialect, folder);
    if (!files) continue;
    // A ghost folder and its master folder are one ghost.
    const auto same = by_master_.find(files->master);
    if (same != by_master_.end()) {
      ghost = same->second;
      break;
    }
    FoundGhost& found = found_.emplace_back(FoundGhost{dialect, std::move(*files), {}, {}});
    for (std::size_t k = 0; k < found.files.loaded.size(); ++k)
      found.index.emplace(found.files.loaded[k].path, k);
    found.not_loaded.insert(found.files.not_loaded.begin(), found.files.not_loaded.end());
    ghost = by_master_[found.files.master] = &found;
    break;
  }
  by_folder_[folder] = ghost;
  return ghost;
}

}  // namespace ssp
