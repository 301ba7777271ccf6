// Where a shell defines a surface, and what a script's \s[...] names in it: the lookups of an
// editor that shows an author the surface behind a tag.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell.h"

namespace ssp::ghost {

// The surface ID of a picture's file name "surfaceN.png" (leading zeros allowed, without case);
// none for another name.
std::optional<SurfaceId> PictureIdOf(std::string_view name);

// How a shell has a surface: the blocks that define it (not those that only add to it), in file
// order, and its surfaceN.png in the shell folder (relative to it; "" when there is none).
struct SurfaceDefinition {
  std::vector<const SurfaceBlock*> blocks;
  std::string picture;
  bool Found() const { return !blocks.empty() || !picture.empty(); }
};
// Linear in the shell's blocks and files.
SurfaceDefinition DefinitionOf(const ShellModel& shell, SurfaceId id);

// The picture that shows a surface: the file of element 0 of the last block that defines it
// with one, else its surfaceN.png; relative to the shell folder, "" when it has neither.
std::string PictureOf(const SurfaceDefinition& definition);

// The surfaces that name (code page 932) stands for when the character of scope shows it: the
// IDs of its alias lines for that character, and those of the blocks whose name line it is.
std::vector<SurfaceId> AliasTargets(const ShellModel& shell, std::size_t scope,
                                    std::string_view name);

}  // namespace ssp::ghost
