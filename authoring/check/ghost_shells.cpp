/*
 * Finds the ghost that a file belongs to, reads its shells through a file tree (the disk or one
 * handed in) and keeps the result for later questions. For climbs from the file to the nearest
 * ghost folder and answers from a map by that folder, so the shells are read again only when a
 * caller asks for fresh ones and a recorded version differs. ShellScriptCheck turns such a result
 * into a check for scripts. CheckOpenDefinition starts from the kept result too, but reads the
 * shell anew with the editor's text laid over one file, and leaves the kept findings as they are.
 */
#include "ghost_shells.h"

#include <array>
#include <utility>

#include "ghost.h"

namespace ssp {

namespace {

// The rules of what scripts ask of a ghost's shells.
constexpr std::array<RuleId, 4> kScriptRules = {RuleId::kUnknownSurface, RuleId::kUnknownAnimation,
                                                RuleId::kUnknownBindPart, RuleId::kUnknownShell};

// A tree in which one file holds the text an editor has for it instead of its own bytes.
class OneFileOpen final : public ghost::FileTree {
 public:
  OneFileOpen(const ghost::FileTree& base, std::string path, std::string_view text)
      : base_(base), path_(std::move(path)), text_(text) {}

  std::vector<ghost::Entry> List(std::string_view folder) const override {
    return base_.List(folder);
  }
  std::optional<std::string> Read(std::string_view file) const override {
    // The match is exact, so path_ must be spelled as the reader of the tree spells it;
    // CheckOpenDefinition therefore passes the path kept in the findings, not the caller's.
    if (file == path_) return std::string(text_);
    return base_.Read(file);
  }
  ghost::EntryKind KindOf(std::string_view path) const override { return base_.KindOf(path); }
  std::filesystem::path Shown(std::string_view path) const override { return base_.Shown(path); }

 private:
  // The base tree and the text are borrowed, so both must outlive this object.
  const ghost::FileTree& base_;
  std::string path_;
  std::string_view text_;
};

}  // namespace

GhostScriptCheck ShellScriptCheck(const GhostShells* shells, const RuleLevels& levels,
                                  ScanSwitches switches) {
  if (shells == nullptr || shells->use.Shells().empty()) return nullptr;
  bool any_on = false;
  for (const RuleId rule : kScriptRules) any_on = any_on || levels.Of(rule).has_value();
  if (!any_on) return nullptr;
  const ShellUse& use = shells->use;
  // The check holds a reference into shells, so it may run only while that GhostShells is alive; a
  // fresh read of the ghost by the finder replaces the object.
  return [&use, switches](const SourceText& source, const ScriptElements& elements) {
    return CheckSurfaceUse(source, elements, switches, use);
  };
}

ShellFinder::ShellFinder(const ghost::FileTree* tree, Version version)
    : tree_(tree), version_(std::move(version)) {}

std::filesystem::path ShellFinder::Key(const std::filesystem::path& file) const {
  if (tree_ != nullptr) return ghost::Normalized(file.generic_string());
  std::error_code error;
  // The error overload keeps a failure from throwing; the path is then normalized as given, and
  // may stay relative.
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? file.lexically_normal() : absolute.lexically_normal();
}

// A ghost folder holds ghost/master (each name found without case, as the baseware finds it).
bool ShellFinder::IsGhostFolder(const std::filesystem::path& folder) {
  // The false put in here is only a placeholder until the lookup below; the answer, yes or no, is
  // then kept for the finder's life, so a folder is looked at once.
  const auto [at, fresh] = ghost_folder_.try_emplace(folder, false);
  if (!fresh) return at->second;
  if (tree_ != nullptr) {
    ghost::Lookup lookup(*tree_);
    at->second =
        lookup.FindFolder(ghost::Joined(folder.generic_string(), "ghost/master")).has_value();
  } else {
    const ghost::DiskTree tree(folder);
    ghost::Lookup lookup(tree);
    at->second = lookup.FindFolder("ghost/master").has_value();
  }
  return at->second;
}

std::optional<std::filesystem::path> ShellFinder::RootAbove(const std::filesystem::path& file) {
  const std::filesystem::path key = Key(file);
  // From "a/b/c.txt" this tries "a/b", "a" and then "". The test comes before the stop, so the
  // topmost folder can be a ghost folder too; a disk root is its own parent, which ends the climb
  // there.
  for (std::filesystem::path folder = key.parent_path();; folder = folder.parent_path()) {
    if (IsGhostFolder(folder)) return folder;
    if (folder.empty() || folder == folder.parent_path()) return std::nullopt;
  }
}

// Reads the shells of the ghost at root through a tree: on disk one rooted there, else the
// finder's, in which root is a folder.
std::unique_ptr<GhostShells> ShellFinder::Read(const std::filesystem::path& root) const {
  // Held in this scope because the tree reference below may point into it and is used until the
  // end of the function.
  const std::optional<ghost::DiskTree> disk =
      tree_ == nullptr ? std::optional<ghost::DiskTree>(root) : std::nullopt;
  const ghost::FileTree& tree = tree_ != nullptr ? *tree_ : *disk;
  const std::string folder = tree_ != nullptr ? root.generic_string() : std::string();
  ghost::Ghost g = ghost::ReadGhost(tree, folder);
  ghost::Lookup lookup(tree);
  std::vector<ghost::ShellModel> models;
  for (const ghost::Shell& shell : g.shells) models.push_back(ghost::ReadShell(lookup, shell));
  auto shells =
      std::make_unique<GhostShells>(GhostShells{root, std::move(g.shells), ShellUse({}), {}, {}});
  // Gives a path the form that Key gives it, since CheckOpenDefinition looks up definitions by
  // Key.
  const auto key_of = [&](const std::string& path) {
    return tree_ != nullptr ? std::filesystem::path(path) : tree.Shown(path).lexically_normal();
  };
  for (const ghost::ShellModel& model : models) {
    for (ShellFileFindings& f : CheckShellDefinitions(lookup, model)) {
      // The key is taken before f is moved from, as it is made from f.path.
      const std::filesystem::path key = key_of(f.path);
      shells->definitions.emplace(key, std::move(f));
    }
    if (!version_) continue;
    for (const ghost::DefinitionFile& file : model.files)
      shells->versions.emplace_back(key_of(file.path).string(), "");
    if (!model.descript_path.empty())
      shells->versions.emplace_back(key_of(model.descript_path).string(), "");
  }
  for (auto& [path, version] : shells->versions) version = version_(path);
  // Moved last, because the loop above still reads the models.
  shells->use = ShellUse(std::move(models));
  return shells;
}

bool ShellFinder::Changed(const GhostShells& shells) const {
  if (!version_) return false;
  for (const auto& [path, version] : shells.versions)
    if (version_(path) != version) return true;
  return false;
}

const GhostShells* ShellFinder::For(const std::filesystem::path& file, bool fresh) {
  const std::optional<std::filesystem::path> root = RootAbove(file);
  if (!root) return nullptr;
  // A ghost without shells is stored as well, so asking again does not read it again. A fresh read
  // destroys the old object, and with it what earlier pointers for this ghost refer to.
  std::unique_ptr<GhostShells>& shells = by_root_[*root];
  if (!shells || (fresh && Changed(*shells))) shells = Read(*root);
  return shells->shells.empty() ? nullptr : shells.get();
}

std::optional<ShellFileFindings> ShellFinder::CheckOpenDefinition(const std::filesystem::path& path,
                                                                  std::string_view text) {
  const GhostShells* shells = For(path, true);
  if (shells == nullptr) return std::nullopt;
  const std::filesystem::path key = Key(path);
  const auto known = shells->definitions.find(key);
  // Only a file that was among the definition files at the last read gets further; anything else
  // has no findings to replace.
  if (known == shells->definitions.end()) return std::nullopt;
  const std::string& tree_path = known->second.path;
  const std::optional<ghost::DiskTree> disk =
      tree_ == nullptr ? std::optional<ghost::DiskTree>(shells->root) : std::nullopt;
  const OneFileOpen tree(tree_ != nullptr ? *tree_ : *disk, tree_path, text);
  ghost::Lookup lookup(tree);
  for (const ghost::Shell& shell : shells->shells) {
    ghost::ShellModel model = ghost::ReadShell(lookup, shell);
    // The index found here is used again on the result of CheckShellDefinitions, which relies on
    // its findings standing in the order of model.files.
    for (std::size_t i = 0; i < model.files.size(); ++i) {
      if (model.files[i].path != tree_path) continue;
      // The editor's text is UTF-8, whatever the file's charset line says.
      model.files[i].encoding = language::Encoding::kUtf8;
      return std::move(CheckShellDefinitions(lookup, model)[i]);
    }
  }
  return std::nullopt;
}

}  // namespace ssp
