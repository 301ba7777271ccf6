// A ghost's shell as a checker needs it: which surfaces it has (its surfaceN.png pictures and
// the blocks of its surfaces*.txt files), what each surface block composes and animates, the
// aliases of each character and the shell's dress-up (bind) groups. Every item keeps where it
// was written, so that a finding can point at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "descript.h"
#include "encodings.h"
#include "file_tree.h"
#include "ghost.h"

namespace ssp::ghost {

// A surface or animation ID. IDs past the range of int32 are kept as written up to 18 digits.
using SurfaceId = std::int64_t;

// IDs first..last, both included.
struct IdRange {
  SurfaceId first = 0, last = 0;
};

// A set of IDs as sorted, disjoint, non-adjacent ranges: "surface0-99999999" is one range, not
// 10^8 numbers.
class IdSet {
 public:
  // Adds every ID of ranges (in any order, overlapping or not): O(n log n) in their count.
  void Add(std::vector<IdRange> ranges);
  // Removes every ID of ranges.
  void Remove(const std::vector<IdRange>& ranges);

  bool Contains(SurfaceId id) const;
  bool Empty() const { return ranges_.empty(); }
  // Whether an ID is in both sets; linear in their ranges.
  bool Intersects(const IdSet& other) const;
  // Up to count IDs of the set nearest to id, nearest first (the lower first on a tie).
  std::vector<SurfaceId> Nearest(SurfaceId id, std::size_t count) const;
  const std::vector<IdRange>& Ranges() const { return ranges_; }

 private:
  std::vector<IdRange> ranges_;
};

// Where an item stands: in which definition file of the shell (index into ShellModel::files;
// kShellDescript for the shell's descript.txt), its bytes and its line and byte column (from 1).
inline constexpr std::size_t kShellDescript = static_cast<std::size_t>(-1);
struct Place {
  std::size_t file = 0;
  std::size_t offset = 0, length = 0;
  std::size_t line = 1, column = 1;
};

// One of a shell's definition files (surfaces*.txt, alias.txt), as read.
struct DefinitionFile {
  std::string path;     // in the tree
  std::string bytes;    // untouched
  std::string charset;  // its charset line's value; "" when it has none (then Shift_JIS)
  // The encoding its charset names (code page 932 without one); none for a charset not read.
  std::optional<language::Encoding> encoding;
};

// elementN,method,file,x,y: a picture that composes the surface.
struct SurfaceElement {
  Place at;  // the whole line
  SurfaceId index = 0;
  std::string method;
  Place method_at;
  std::string picture;  // as written
  Place picture_at;
};

// One pattern of an animation, in either form.
struct AnimationPattern {
  Place at;  // the whole line
  std::string method;
  Place method_at;
  // The surface it shows, when it names one as a number (-1 hides the layer).
  std::optional<SurfaceId> surface;
  Place surface_at;
  // The animations that start, stop, alternativestart, parallelstart and insert name, each at
  // its place; none read when the list is not all numbers.
  std::vector<std::pair<SurfaceId, Place>> animations;
};

// An animation of a surface block: animationN.* (new form) or N* (old form) lines.
struct Animation {
  SurfaceId id = 0;
  bool old_form = false;
  Place at;              // its first line
  std::string interval;  // as written; "" when it has no interval line
  Place interval_at;
  std::vector<AnimationPattern> patterns;
};

// collisionN,x1,y1,x2,y2,ID or collisionexN,ID,shape,...
struct Collision {
  Place at;
  std::string name;  // its ID (a hit area's name)
};

// A block that defines surfaces (surfaceN, lists, ranges, exclusions) or adds to them
// (surface.appendN and its lists).
struct SurfaceBlock {
  Place name_at;  // the name line
  bool append = false;
  IdSet ids;
  bool closed = false;  // a "}" ends it
  std::vector<SurfaceElement> elements;
  std::vector<Animation> animations;  // by their ID's first line
  std::vector<Collision> collisions;
  std::vector<std::string> names;  // its name,... lines, in code page 932
};

// One line of an alias block: name,[id,id,...].
struct Alias {
  std::string name;  // in code page 932
  std::vector<SurfaceId> ids;
  std::vector<Place> id_places;
  Place at;
};

// sakura.bindgroupN.name,category,part[,thumbnail] of the shell's descript.txt.
struct BindGroup {
  std::size_t scope = 0;  // 0 sakura, 1 kero, N charN
  SurfaceId id = 0;
  std::string category, part;  // in code page 932
  bool is_default = false;
  Place at;
};

// A place in a definition file that the baseware does not read as its author meant.
struct ShellProblem {
  enum class Kind : std::uint8_t {
    kUnclosedBlock,    // a block that no "}" closes before the file ends
    kBraceOnNameLine,  // "surface1 {" on one line: no block at all
  };
  Kind kind;
  Place at;
};

// A shell as read.
struct ShellModel {
  std::string name;                   // its descript.txt's name line, as written
  std::string name_cp932;             // the same in code page 932, as a script names it
  std::string folder;                 // in the tree
  std::vector<DefinitionFile> files;  // surfaces*.txt in name order, then alias.txt
  std::string descript_path;          // the shell's descript.txt
  std::string descript_bytes;
  // The surface IDs of surfaceN.png files (leading zeros allowed), and with them the IDs that
  // a defining block names.
  IdSet pictures;
  IdSet surfaces;
  std::vector<SurfaceBlock> blocks;  // in file order, the files in name order
  // Aliases by scope (0 sakura, 1 kero, N charN).
  std::map<std::size_t, std::vector<Alias>> aliases;
  std::vector<BindGroup> bind_groups;
  std::vector<ShellProblem> problems;
  // Every file of the shell folder below it, as Shell::files.
  std::vector<std::string> shell_files;
};

// Reads shell through files: its definition files, pictures, aliases and bind groups. Each file
// is read once, in one pass; a line that is not understood is a comment, as for the baseware.
ShellModel ReadShell(Lookup& files, const Shell& shell);

// Reads one definition file's bytes into model (as file number index); what ReadShell does for
// each. Exposed for the tests and the benchmarks.
void ReadDefinitionFile(std::string_view bytes, std::size_t index, ShellModel& model);

// Reads the bind groups of a shell's descript.txt.
void ReadBindGroups(std::string_view bytes, ShellModel& model);

// The surface ID of a picture's file name surfaceN.png (leading zeros allowed, without case);
// none for any other name.
std::optional<SurfaceId> PictureIdOf(std::string_view name);

// The number that text is (an optional "-" and up to 18 digits, leading zeros allowed).
std::optional<SurfaceId> ParseId(std::string_view text);

}  // namespace ssp::ghost
