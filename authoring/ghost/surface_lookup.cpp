/*
 * Links surface IDs, picture file names and alias names by linear searches over a shell already
 * read. DefinitionOf gathers what defines an ID, reading IDs back out of file names with
 * PictureIdOf, and PictureOf then picks one picture from that result. The definition holds
 * pointers into the shell's blocks, so it must not outlive them.
 */
#include "surface_lookup.h"

#include <algorithm>

#include "file_tree.h"

namespace ssp::ghost {

std::optional<SurfaceId> PictureIdOf(std::string_view name) {
  constexpr std::string_view kPrefix = "surface", kSuffix = ".png";
  // At least one digit must remain: "surface.png" (7 + 4 bytes) is refused here, and the lengths
  // taken off below cannot wrap around.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return std::nullopt;
  if (FoldedCase(name.substr(0, kPrefix.size())) != kPrefix ||
      FoldedCase(name.substr(name.size() - kSuffix.size())) != kSuffix)
    return std::nullopt;
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return ParseId(digits);
}

SurfaceDefinition DefinitionOf(const ShellModel& shell, SurfaceId id) {
  SurfaceDefinition found;
  for (const SurfaceBlock& b : shell.blocks)
    if (!b.append && b.ids.Contains(id)) found.blocks.push_back(&b);
  // IDs are compared, not text, so "surface0010.png" is found for 10; a file in a subfolder is
  // passed over, and the first match wins.
  if (shell.pictures.Contains(id))
    for (const std::string& f : shell.shell_files)
      if (f.find('/') == std::string::npos && PictureIdOf(f) == id) {
        found.picture = f;
        break;
      }
  return found;
}

std::string PictureOf(const SurfaceDefinition& definition) {
  // Backwards, so that a later block wins; one without a picture for element 0 leaves the choice
  // to the block before it.
  for (auto b = definition.blocks.rbegin(); b != definition.blocks.rend(); ++b)
    for (const SurfaceElement& e : (*b)->elements)
      if (e.index == 0 && !e.picture.empty()) return e.picture;
  return definition.picture;
}

std::vector<SurfaceId> AliasTargets(const ShellModel& shell, std::size_t scope,
                                    std::string_view name) {
  std::vector<SurfaceId> ids;
  if (const auto it = shell.aliases.find(scope); it != shell.aliases.end())
    for (const Alias& a : it->second)
      if (a.name == name) ids.insert(ids.end(), a.ids.begin(), a.ids.end());
  // Each range gives only its first ID: a block for 10 to 19 adds just 10.
  for (const SurfaceBlock& b : shell.blocks)
    if (!b.append && std::find(b.names.begin(), b.names.end(), name) != b.names.end())
      for (const IdRange& r : b.ids.Ranges()) ids.push_back(r.first);
  return ids;
}

}  // namespace ssp::ghost
