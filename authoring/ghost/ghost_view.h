// What a player of a ghost shows, worked out from the ghost model once: each shell's surfaces as
// the pictures and elements that compose them and the animations that play on them, the aliases
// of each character, and the scripts of the ghost's dictionaries with the function, talk or event
// that holds each and its line. Texts and paths are UTF-8; paths are the tree's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_tree.h"
#include "ghost.h"
#include "shell.h"

namespace ssp::ghost {

// A picture of the shell: its file, and the .pna beside it that gives its transparency ("" for
// none: then the colour of its top-left pixel is transparent, unless it has alpha of its own).
struct PictureView {
  std::string path;  // "" when the file it names is not in the shell
  std::string mask;
  std::string written;  // the name as the shell wrote it
};

// elementN,method,file,x,y of a surface, as the baseware composes it (by N, from 0).
struct ElementView {
  SurfaceId index = 0;
  std::string method;  // without case: base, overlay, overlayfast, replace, interpolate, ...
  PictureView picture;
  std::int64_t x = 0, y = 0;
};

// One pattern of an animation, the same for either form of its line.
struct PatternView {
  std::string method;                // without case
  std::optional<SurfaceId> surface;  // -1 hides the layer; none when not a number
  std::int64_t wait_ms = 0;          // the first number of its wait (the old form's, times 10)
  std::int64_t x = 0, y = 0;
  std::vector<SurfaceId> animations;  // of start, stop, alternativestart, insert, ...
};

struct AnimationView {
  SurfaceId id = 0;
  std::string interval;              // its first word, without case ("sometimes", "always", ...)
  std::int64_t interval_number = 0;  // the number after it (random,N; periodic,N); 0 for none
  std::vector<PatternView> patterns;
};

struct SurfaceView {
  SurfaceId id = 0;
  PictureView picture;                    // surfaceN.png; path "" when there is none
  std::vector<ElementView> elements;      // by index; when element 0 is there it replaces picture
  std::vector<AnimationView> animations;  // by ID
};

struct ShellView {
  std::string name;                   // its descript.txt's name, as UTF-8
  std::string folder;                 // in the tree
  std::vector<SurfaceView> surfaces;  // by ID
  // IDs that the shell defines beyond the limit asked for, which are not in surfaces.
  std::uint64_t surfaces_left_out = 0;
  // Blocks whose elements and animations were not given to their surfaces, as the view of one
  // shell holds at most kMaxShellParts of them (a shell of many blocks that each name every
  // surface would otherwise make blocks times surfaces of them).
  std::size_t blocks_left_out = 0;
  // Each character's aliases (0 sakura, 1 kero, N charN): name (UTF-8) and IDs.
  std::map<std::size_t, std::vector<std::pair<std::string, std::vector<SurfaceId>>>> aliases;
};

// The most elements and animations, summed over its surfaces, that the view of a shell holds.
inline constexpr std::size_t kMaxShellParts = std::size_t{1} << 18;

// A script of the ghost's dictionaries, as the baseware would get it.
struct ScriptView {
  std::string dictionary;  // its file, in the tree
  // The function, talk, word group or event whose text it is (the nearest definition before
  // it); "" when none stands before it or its dialect names none.
  std::string name;
  std::size_t line = 1, column = 1;  // of its first character in the dictionary (column in bytes)
  std::string text;                  // computed parts as the placeholder U+E000
  bool doubt = false;                // taken for a script although it may be data
};

struct GhostView {
  std::string name, sakura_name, kero_name;  // from descript.txt, as UTF-8
  std::string dialect;                       // "" when no reader knows its SHIORI
  SurfaceId sakura_default = 0, kero_default = 10;
  std::vector<ShellView> shells;
  std::vector<ScriptView> scripts;  // in dictionary and then file order
  std::vector<std::string> notes;   // what could not be read, one English sentence each
};

// The view of the ghost at folder of tree (as ReadGhost finds it). At most max_surfaces
// surfaces of each shell are listed, the lowest IDs first: a range such as surface0-99999999 is
// one line of a shell but no player draws that many.
GhostView ViewGhost(const FileTree& tree, std::string_view folder = "",
                    std::size_t max_surfaces = 4096);

}  // namespace ssp::ghost
