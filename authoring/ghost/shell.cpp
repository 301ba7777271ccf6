/*
 * Reads a shell's definition files and descript.txt into a ShellModel. ReadShell picks the files,
 * loads them all, and runs a DefinitionReader over each in order; the reader goes line by line,
 * remembers a possible block name until its brace comes, and adds blocks, aliases and problems to
 * the shared model. Pieces carry their file offset along with their text, so what is found can be
 * given a Place. ReadBindGroups then takes the bind groups from descript.txt, and last the defined
 * surfaces are gathered into an IdSet, which holds IDs as sorted, disjoint ranges.
 */
#include "shell.h"

#include <algorithm>
#include <utility>

#include "dialect.h"
#include "text_encoding.h"

namespace ssp::ghost {

// ---- IdSet -------------------------------------------------------------------------------

void IdSet::Add(std::vector<IdRange> ranges) {
  // The present ranges join the new ones and the set is rebuilt, so the input may be unsorted and
  // overlapping. Each range must have first <= last.
  ranges.insert(ranges.end(), ranges_.begin(), ranges_.end());
  std::sort(ranges.begin(), ranges.end(),
            [](const IdRange& a, const IdRange& b) { return a.first < b.first; });
  ranges_.clear();
  // max is needed because a range may lie inside the one before it: 0-9 followed by 2-3 must still
  // end at 9. Adding 5-9 to 0-4 and 10-12 gives the single range 0-12.
  for (const IdRange& r : ranges) {
    // Adjacent ranges merge too, so that one set has one form.
    if (!ranges_.empty() && r.first <= ranges_.back().last + 1)
      ranges_.back().last = std::max(ranges_.back().last, r.last);
    else
      ranges_.push_back(r);
  }
}

void IdSet::Remove(const std::vector<IdRange>& ranges) {
  if (ranges.empty() || ranges_.empty()) return;
  // The walk below needs sorted, disjoint cuts, and passing them through a set gives them that
  // form.
  IdSet removed;
  removed.Add(ranges);
  std::vector<IdRange> kept;
  std::size_t j = 0;
  for (IdRange r : ranges_) {
    // Both lists are sorted: one merge-like walk cuts every removed range out of r.
    while (j < removed.ranges_.size() && removed.ranges_[j].last < r.first) ++j;
    // j itself stays, since a cut that reaches past this range may also cut the next one.
    std::size_t k = j;
    while (k < removed.ranges_.size() && removed.ranges_[k].first <= r.last) {
      const IdRange& cut = removed.ranges_[k];
      // The part in front of the cut is kept and r shrinks to the part behind it. 0-10 without 3-4
      // and 8-20 keeps 0-2, goes on with 5-10, keeps 5-7 and ends.
      if (cut.first > r.first) kept.push_back({r.first, cut.first - 1});
      if (cut.last >= r.last) {
        // Makes r empty, so that the check after the loop does not keep it.
        r.first = r.last + 1;
        break;
      }
      r.first = cut.last + 1;
      ++k;
    }
    if (r.first <= r.last) kept.push_back(r);
  }
  ranges_ = std::move(kept);
}

bool IdSet::Contains(SurfaceId id) const {
  // Finds the first range that starts after id. As the ranges are sorted and disjoint, only the
  // one before it can hold id.
  const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), id,
                                   [](SurfaceId v, const IdRange& r) { return v < r.first; });
  return it != ranges_.begin() && std::prev(it)->last >= id;
}

bool IdSet::Intersects(const IdSet& other) const {
  std::size_t i = 0, j = 0;
  // Of two ranges that do not meet, the one that ends first cannot meet any later range of the
  // other set either, so it is passed. The walk is linear in both lists, and an empty set meets
  // nothing.
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const IdRange& a = ranges_[i];
    const IdRange& b = other.ranges_[j];
    if (a.last < b.first)
      ++i;
    else if (b.last < a.first)
      ++j;
    else
      return true;
  }
  return false;
}

std::vector<SurfaceId> IdSet::Nearest(SurfaceId id, std::size_t count) const {
  // Up to count IDs below id and count above it (id itself not taken), then the nearest of both.
  const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), id,
                                      [](SurfaceId v, const IdRange& r) { return v < r.first; });
  std::vector<SurfaceId> below, above;
  // Walks down from the range before the bound. That range may hold id or reach beyond it, so id -
  // 1 caps where its IDs begin.
  for (auto it = after; it != ranges_.begin() && below.size() < count;) {
    --it;
    for (SurfaceId v = std::min(it->last, id - 1); v >= it->first && below.size() < count; --v)
      below.push_back(v);
  }
  // The range that holds id can also have IDs above it. They are nearer than those of any range
  // after the bound, so they are taken first.
  if (after != ranges_.begin() && std::prev(after)->last > id)
    for (SurfaceId v = id + 1; v <= std::prev(after)->last && above.size() < count; ++v)
      above.push_back(v);
  for (auto it = after; it != ranges_.end() && above.size() < count; ++it)
    for (SurfaceId v = it->first; v <= it->last && above.size() < count; ++v) above.push_back(v);
  std::vector<SurfaceId> nearest;
  std::size_t b = 0, a = 0;
  // Merges the two lists by distance, the lower ID first on a tie: the IDs 4, 6 and 9 with id 5
  // and count 2 give 4, then 6. Fewer than count come back when the set has no more.
  while (nearest.size() < count && (b < below.size() || a < above.size())) {
    if (b < below.size() && (a == above.size() || id - below[b] <= above[a] - id))
      nearest.push_back(below[b++]);
    else
      nearest.push_back(above[a++]);
  }
  return nearest;
}

// Takes text only when all of it is a number with an optional minus: "-1" gives -1, while "", "-",
// "+1" and "1 " give none.
std::optional<SurfaceId> ParseId(std::string_view text) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  // The limit keeps the value below 10^18, within 64 bits without an overflow check. It counts
  // digits after the sign, leading zeros included.
  if (text.empty() || text.size() > 18) return std::nullopt;
  SurfaceId value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

namespace {

// A carriage return counts as blank, so lines of CRLF files compare like those of others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A piece of a line: its text with blanks at either end dropped, and its offset in the file.
struct Piece {
  // A view into the bytes of the file, valid only while those live.
  std::string_view text;
  std::size_t offset = 0;
};

Piece Trimmed(Piece p) {
  while (!p.text.empty() && IsBlank(p.text.front())) {
    // Only what is dropped in front moves the offset; dropping at the back leaves it.
    p.text.remove_prefix(1);
    ++p.offset;
  }
  while (!p.text.empty() && IsBlank(p.text.back())) p.text.remove_suffix(1);
  return p;
}

// The comma-separated fields of line, each trimmed.
std::vector<Piece> Fields(Piece line) {
  // There is always at least one field, an empty one for an empty line, so callers may read f[0]
  // without a check.
  std::vector<Piece> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = line.text.find(',', from);
    const std::size_t end = comma == std::string_view::npos ? line.text.size() : comma;
    // The offset is that of the raw field; Trimmed then moves it to the first character that is
    // not blank.
    fields.push_back(Trimmed({line.text.substr(from, end - from), line.offset + from}));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return fields;
}

// The digits at the start of text, and how many there are.
std::size_t DigitsAt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return n;
}

// The ID list of a surface block's name (after "surface" or "surface.append"): items "N", "N-M",
// "!N", "!N-M" between commas. None when an item is none of those.
std::optional<IdSet> IdListOf(std::string_view list) {
  // Exclusions are gathered apart, since they apply to the whole list and not only to the items
  // before them.
  std::vector<IdRange> taken, excluded;
  for (const Piece& item : Fields({list, 0})) {
    std::string_view t = item.text;
    const bool exclusion = t.starts_with('!');
    if (exclusion) t.remove_prefix(1);
    const std::size_t digits = DigitsAt(t);
    // An empty item ends here too, so a block named just "surface" has no ID list and is not read
    // as a surface block.
    if (digits == 0) return std::nullopt;
    const std::optional<SurfaceId> first = ParseId(t.substr(0, digits));
    std::optional<SurfaceId> last = first;
    if (digits < t.size()) {
      if (t[digits] != '-') return std::nullopt;
      last = ParseId(t.substr(digits + 1));
    }
    // One item out of range or with its ends reversed, such as "5-3", voids the whole list rather
    // than just itself.
    if (!first || !last || *last < *first) return std::nullopt;
    (exclusion ? excluded : taken).push_back({*first, *last});
  }
  // "0-9,!3-4" gives 0-2 and 5-9, as does "!3-4,0-9".
  IdSet ids;
  ids.Add(std::move(taken));
  ids.Remove(excluded);  // an exclusion wins over a range, wherever it stands
  return ids;
}

// The scope of an alias block's or bind group's prefix: "sakura" 0, "kero" 1, "charN" N.
std::optional<std::size_t> ScopeOf(std::string_view prefix) {
  const std::string folded = FoldedCase(prefix);
  if (folded == "sakura") return 0;
  if (folded == "kero") return 1;
  // Everything after "char" must be digits: "char2" gives 2, while "char" and "char2x" give none.
  if (folded.starts_with("char") && folded.size() > 4 &&
      DigitsAt(folded.substr(4)) == folded.size() - 4) {
    const std::optional<SurfaceId> n = ParseId(folded.substr(4));
    if (n) return static_cast<std::size_t>(*n);
  }
  return std::nullopt;
}

// Tells whether a pattern's target is animations instead of a surface. The names are compared as
// they are, so method must already be without case.
bool StartsAnimations(std::string_view method) {
  return method == "start" || method == "stop" || method == "alternativestart" ||
         method == "alternativestop" || method == "parallelstart" || method == "parallelstop" ||
         method == "insert";
}

// For a method that is in neither list, Pattern records no surface even when the line has a field
// for it.
bool ShowsSurface(std::string_view method) {
  return method == "base" || method == "overlay" || method == "overlayfast" ||
         method == "overlaymultiply" || method == "replace" || method == "interpolate" ||
         method == "reduce" || method == "add" || method == "bind";
}

// Reads one definition file in one pass, line by line.
class DefinitionReader {
 public:
  // index must be the file's position in model.files: it goes into every Place and selects the
  // encoding. The reader keeps a view of bytes and a reference to the model, which both must
  // outlive it.
  DefinitionReader(std::string_view bytes, std::size_t index, ShellModel& model)
      : bytes_(bytes), index_(index), model_(model) {
    const DefinitionFile& f = model.files.size() > index ? model.files[index] : DefinitionFile{};
    utf8_ = f.encoding == language::Encoding::kUtf8;
  }

  void Read() {
    // The byte order mark is skipped but still counted in offsets, which run from the start of the
    // file. Columns of the first line count from behind the mark, since line_start_ is set there.
    std::size_t from = bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (from < bytes_.size()) {
      std::size_t end = bytes_.find('\n', from);
      if (end == std::string_view::npos) end = bytes_.size();
      // Counted before the line is handled, so numbers start at 1 and PlaceOf sees the current
      // line.
      ++line_;
      line_start_ = from;
      Line(Trimmed({bytes_.substr(from, end - from), from}));
      from = end + 1;
    }
    // The file ended inside a block.
    if (in_block_) Unclosed();
  }

 private:
  // kOther is a block whose name is not understood. It is still followed to its closing brace, so
  // that its lines are not taken for names of blocks.
  enum class BlockKind : std::uint8_t { kOther, kSurface, kAlias };

  // Uses the line being read, so it is right only for pieces of that line. Columns count bytes
  // from 1.
  Place PlaceOf(const Piece& p) const {
    return {index_, p.offset, p.text.size(), line_, p.offset - line_start_ + 1};
  }

  // The model holds names in code page 932 whichever encoding their file has, so that names from
  // different files can be compared. Bytes of a file that is not UTF-8 are kept unchanged.
  std::string Cp932(std::string_view text) const {
    if (!utf8_) return std::string(text);
    std::vector<EncodingProblem> unused;
    return Utf8ToCp932(text, unused);
  }

  void Line(Piece line) {
    // Blank and comment lines are dropped before anything else, so they may stand between a name
    // and its brace. This also makes sure that back() below has a character to read.
    if (line.text.empty() || line.text.starts_with("//")) return;
    if (line.text == "{") return Open(line);
    if (line.text == "}") {
      // A closing brace outside any block is ignored.
      if (in_block_) Close();
      return;
    }
    if (in_block_) return Setting(line);
    if (line.text.back() == '{') {
      // "surface1 {": the baseware does not take it for a block.
      model_.problems.push_back({ShellProblem::Kind::kBraceOnNameLine, PlaceOf(line)});
      // Without this a "{" further down would open a block under an older name.
      pending_.reset();
      return;
    }
    // Any other line outside a block may be a name, which only a following "{" confirms; the next
    // such line simply replaces it. Its line number and start are saved because PlaceOf will have
    // moved on by then.
    pending_ = line;
    pending_line_ = line_;
    pending_start_ = line_start_;
  }

  void Open(const Piece& brace) {
    if (in_block_) Unclosed();  // a block's "{" inside another: the other was never closed
    in_block_ = true;
    // Set before the name is looked at, so that each early return below leaves a block that is
    // skipped.
    kind_ = BlockKind::kOther;
    if (!pending_) return;
    const Piece name = *pending_;
    // Built by hand from the saved values, as PlaceOf would give the line of the brace.
    const Place name_at{index_, name.offset, name.text.size(), pending_line_,
                        name.offset - pending_start_ + 1};
    pending_.reset();
    block_at_ = name_at;
    (void)brace;
    const std::string folded = FoldedCase(name.text);
    if (folded.ends_with(".surface.alias")) {
      const std::optional<std::size_t> scope = ScopeOf(
          name.text.substr(0, name.text.size() - std::string_view(".surface.alias").size()));
      if (scope) {
        kind_ = BlockKind::kAlias;
        scope_ = *scope;
      }
      return;
    }
    // The longer prefix is tested first because "surface" also begins "surface.append". For
    // "surface.append0-5" the list is "0-5"; cutting only "surface" would leave ".append0-5",
    // which is no list.
    const bool append = folded.starts_with("surface.append");
    if (!append && !folded.starts_with("surface")) return;
    const std::optional<IdSet> ids = IdListOf(name.text.substr(
        append ? std::string_view("surface.append").size() : std::string_view("surface").size()));
    if (!ids) return;
    kind_ = BlockKind::kSurface;
    SurfaceBlock block;
    block.name_at = name_at;
    block.append = append;
    block.ids = *ids;
    model_.blocks.push_back(std::move(block));
    // The indexes point into one block's animations, so they start anew with each surface block:
    // animation 0 of two blocks is two animations.
    animation_index_.clear();
  }

  void Close() {
    // Surface blocks are added only when they open, so the last one in the model is the one being
    // closed.
    if (kind_ == BlockKind::kSurface) model_.blocks.back().closed = true;
    in_block_ = false;
  }

  // Reports the block at its name and leaves its closed flag unset. What was read from it so far
  // stays in the model.
  void Unclosed() {
    model_.problems.push_back({ShellProblem::Kind::kUnclosedBlock, block_at_});
    in_block_ = false;
  }

  void Setting(const Piece& line) {
    if (kind_ == BlockKind::kAlias) return AliasLine(line);
    if (kind_ != BlockKind::kSurface) return;
    // The key, field 0, is compared without case, while the fields keep their case and places for
    // the model.
    const std::vector<Piece> f = Fields(line);
    const std::string key = FoldedCase(f[0].text);
    SurfaceBlock& block = model_.blocks.back();
    if (key == "name" && f.size() > 1) {
      block.names.push_back(Cp932(f[1].text));
    } else if (key.starts_with("element") &&
               DigitsAt(std::string_view(key).substr(7)) + 7 == key.size() && key.size() > 7) {
      SurfaceElement e;
      e.at = PlaceOf(line);
      e.index = ParseId(std::string_view(key).substr(7)).value_or(0);
      if (f.size() > 1) e.method = FoldedCase(f[1].text), e.method_at = PlaceOf(f[1]);
      if (f.size() > 2) e.picture = std::string(f[2].text), e.picture_at = PlaceOf(f[2]);
      block.elements.push_back(std::move(e));
    } else if (key.starts_with("collisionex") || key.starts_with("collision")) {
      // The name is field 1 in "collisionex0,head,rect,..." but field 5 in
      // "collision0,10,20,30,40,head", after the four numbers. A line too short to have it is
      // dropped.
      const bool ex = key.starts_with("collisionex");
      const std::size_t name_field = ex ? 1 : 5;
      if (f.size() > name_field)
        block.collisions.push_back({PlaceOf(line), std::string(f[name_field].text)});
    } else if (key.starts_with("animation")) {
      NewFormLine(line, key, f);
    } else if (DigitsAt(key) > 0) {
      OldFormLine(line, key, f);
    }
  }

  // The lines of one animation may be spread over its block; all are joined under its ID. Its form
  // and place are those of the first line that names it. The reference holds only until another
  // animation is added.
  Animation& AnimationOf(SurfaceId id, bool old_form, const Piece& line) {
    SurfaceBlock& block = model_.blocks.back();
    // An index is kept and not a pointer, as the vector moves its items when it grows. try_emplace
    // leaves the index of a known ID alone.
    const auto [it, added] = animation_index_.try_emplace(id, block.animations.size());
    if (added) {
      Animation a;
      a.id = id;
      a.old_form = old_form;
      a.at = PlaceOf(line);
      block.animations.push_back(std::move(a));
    }
    return block.animations[it->second];
  }

  // animationN.interval,... / animationN.patternM,method,surface,wait,x,y
  void NewFormLine(const Piece& line, std::string_view key, const std::vector<Piece>& f) {
    // 9 is the length of "animation". From "animation3.pattern0" this leaves "3.pattern0", thus ID
    // 3 and what = "pattern0".
    const std::string_view rest = key.substr(9);
    const std::size_t digits = DigitsAt(rest);
    if (digits == 0 || digits >= rest.size() || rest[digits] != '.') return;
    const std::optional<SurfaceId> id = ParseId(rest.substr(0, digits));
    if (!id) return;
    const std::string_view what = rest.substr(digits + 1);
    if (what == "interval") {
      Animation& a = AnimationOf(*id, false, line);
      if (f.size() > 1) a.interval = FoldedCase(f[1].text), a.interval_at = PlaceOf(f[1]);
    } else if (what.starts_with("pattern") && DigitsAt(what.substr(7)) + 7 == what.size()) {
      // In this form the method is field 1 and the surface field 2.
      AnimationPattern p = Pattern(line, f, 1, 2);
      AnimationOf(*id, false, line).patterns.push_back(std::move(p));
    } else if (what == "option" || what.starts_with("collision")) {
      // Nothing of the line is kept, but the animation now exists in the model even if no other
      // line names it.
      AnimationOf(*id, false, line);
    }
  }

  // Ninterval,... / NpatternM,surface,wait,method,x,y
  void OldFormLine(const Piece& line, std::string_view key, const std::vector<Piece>& f) {
    const std::size_t digits = DigitsAt(key);
    const std::optional<SurfaceId> id = ParseId(key.substr(0, digits));
    if (!id) return;
    const std::string_view what = key.substr(digits);
    if (what == "interval") {
      Animation& a = AnimationOf(*id, true, line);
      if (f.size() > 1) a.interval = FoldedCase(f[1].text), a.interval_at = PlaceOf(f[1]);
    } else if (what.starts_with("pattern") && what.size() > 7 &&
               DigitsAt(what.substr(7)) + 7 == what.size()) {
      // Here the surface comes first, in field 1, and the method stands in field 3 behind the
      // wait.
      AnimationPattern p = Pattern(line, f, 3, 1);
      AnimationOf(*id, true, line).patterns.push_back(std::move(p));
    } else if (what == "option") {
      AnimationOf(*id, true, line);
    }
  }

  // method and surface are field numbers, which is all that differs between the two forms. Missing
  // fields leave their members as they were made.
  AnimationPattern Pattern(const Piece& line, const std::vector<Piece>& f, std::size_t method,
                           std::size_t surface) {
    AnimationPattern p;
    p.at = PlaceOf(line);
    if (f.size() > method) p.method = FoldedCase(f[method].text), p.method_at = PlaceOf(f[method]);
    if (StartsAnimations(p.method)) {
      AnimationTargets(line, f, method, p);
    } else if (ShowsSurface(p.method) && f.size() > surface) {
      // A surface that is no number gives none, but its place is recorded all the same.
      p.surface = ParseId(f[surface].text);
      p.surface_at = PlaceOf(f[surface]);
    }
    return p;
  }

  // The animations that a start-like method names: the first field after the method that is not
  // empty, a number or a list "(1.2)" / "[1.2]" (its commas read as dots: the list may hold
  // them, which split it into fields). Nothing when any item is no number.
  void AnimationTargets(const Piece& line, const std::vector<Piece>& f, std::size_t method,
                        AnimationPattern& p) {
    std::size_t i = method + 1;
    while (i < f.size() && f[i].text.empty()) ++i;
    // With no field left, the pattern simply names no animation.
    if (i >= f.size()) return;
    Piece list = f[i];
    std::size_t list_end = list.offset + list.text.size();
    const char open = list.text.front();
    if (open == '(' || open == '[') {
      const char close = open == '(' ? ')' : ']';
      // A list with commas was split into several fields, so it is cut anew from the whole line.
      // For "(1,2)" the first field is "(1"; rest begins at the bracket, c is 4 and the list
      // becomes "1,2".
      const std::string_view rest = line.text.substr(list.offset - line.offset);
      const std::size_t c = rest.find(close);
      // A list whose bracket is never closed names nothing.
      if (c == std::string_view::npos) return;
      list = {rest.substr(1, c - 1), list.offset + 1};
      list_end = list.offset + list.text.size();
    }
    std::vector<std::pair<SurfaceId, Place>> targets;
    std::size_t from = list.offset;
    // Offsets count within the file here, so each item gets its own place. The loop runs one step
    // past the text to finish the last item, and tests at < list_end first so that no byte beyond
    // the list is taken for a separator.
    for (std::size_t at = list.offset; at <= list_end; ++at) {
      if (at < list_end && bytes_[at] != '.' && bytes_[at] != ',') continue;
      const Piece item = Trimmed({bytes_.substr(from, at - from), from});
      const std::optional<SurfaceId> id = ParseId(item.text);
      // Targets reach the pattern only after the loop, so one bad or empty item, as in "(1..2)",
      // leaves it with none at all.
      if (!id) return;
      targets.emplace_back(*id, PlaceOf(item));
      from = at + 1;
    }
    p.animations = std::move(targets);
  }

  void AliasLine(const Piece& line) {
    // The first comma ends the name; those after it separate IDs. "smile,[5,6]" gives the name
    // smile and the IDs 5 and 6.
    const std::size_t comma = line.text.find(',');
    if (comma == std::string_view::npos) return;
    Alias a;
    a.at = PlaceOf(line);
    a.name = Cp932(Trimmed({line.text.substr(0, comma), line.offset}).text);
    Piece list = Trimmed({line.text.substr(comma + 1), line.offset + comma + 1});
    // Each bracket is optional and dropped by itself. Only the opening one moves the offset.
    if (list.text.starts_with('[')) list = {list.text.substr(1), list.offset + 1};
    if (list.text.ends_with(']')) list.text.remove_suffix(1);
    for (const Piece& item : Fields(list)) {
      const std::optional<SurfaceId> id = ParseId(item.text);
      // Unlike in a surface block's list, an item that is no number is passed over and the others
      // count.
      if (!id) continue;
      a.ids.push_back(*id);
      // Filled together with ids, so that the place at an index belongs to the ID at that index.
      a.id_places.push_back(PlaceOf(item));
    }
    // An alias is kept even without any ID, and one that repeats a name stays beside the earlier
    // one, in reading order.
    model_.aliases[scope_].push_back(std::move(a));
  }

  std::string_view bytes_;
  std::size_t index_;
  ShellModel& model_;
  bool utf8_ = false;
  std::size_t line_ = 0, line_start_ = 0;
  // The last line outside a block that may be a name, until a "{" takes it or another line
  // replaces it.
  std::optional<Piece> pending_;
  std::size_t pending_line_ = 0, pending_start_ = 0;
  bool in_block_ = false;
  BlockKind kind_ = BlockKind::kOther;
  Place block_at_;
  std::size_t scope_ = 0;
  // Where each animation ID of the current surface block stands in that block's animations.
  std::map<SurfaceId, std::size_t> animation_index_;
};

// The charset line of a definition file: its first line, when it is "charset,NAME".
std::string CharsetOf(std::string_view bytes) {
  // A byte order mark would otherwise stick to the key and hide the charset line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const Piece first = Trimmed({bytes.substr(0, bytes.find('\n')), 0});
  const std::vector<Piece> f = Fields(first);
  if (f.size() < 2 || FoldedCase(f[0].text) != "charset") return "";
  return std::string(f[1].text);
}

}  // namespace

std::optional<SurfaceId> PictureIdOf(std::string_view name) {
  const std::string folded = FoldedCase(name);
  if (!folded.starts_with("surface") || !folded.ends_with(".png")) return std::nullopt;
  // 7 is the length of "surface" and 11 that plus ".png". "surface0010.png" has 15 characters,
  // which leaves the four digits "0010" and so ID 10; "surface.png" leaves none.
  const std::string_view digits = std::string_view(folded).substr(7, folded.size() - 11);
  if (digits.empty() || DigitsAt(digits) != digits.size()) return std::nullopt;
  return ParseId(digits);
}

// Adds to what the model already holds, so the order of the calls is the order of its blocks and
// aliases.
void ReadDefinitionFile(std::string_view bytes, std::size_t index, ShellModel& model) {
  DefinitionReader(bytes, index, model).Read();
}

void ReadBindGroups(std::string_view bytes, ShellModel& model) {
  // The charset of a descript.txt may stand on any line; without one, its bytes tell.
  const Descript descript = Descript::Read(bytes);  // charset views into it
  const std::optional<std::string_view> charset = descript.Value("charset");
  const bool utf8 = EncodingOfBytes(bytes, charset.value_or("")) == language::Encoding::kUtf8;
  std::size_t line = 0;
  std::size_t from = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Finds a group by scope and ID, so that its name and default lines join in one entry in
  // whichever order they come.
  std::map<std::pair<std::size_t, SurfaceId>, std::size_t> index;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos) end = bytes.size();
    ++line;
    const Piece text = Trimmed({bytes.substr(from, end - from), from});
    const std::size_t line_start = from;
    from = end + 1;
    const std::vector<Piece> f = Fields(text);
    const std::string key = FoldedCase(f[0].text);
    const std::size_t dot = key.find(".bindgroup");
    if (dot == std::string::npos || f.size() < 2) continue;
    const std::optional<std::size_t> scope = ScopeOf(std::string_view(key).substr(0, dot));
    // 10 is the length of ".bindgroup". "sakura.bindgroup3.name,Hat,Red" gives scope 0, ID 3 and
    // what = "name", with category Hat and part Red.
    const std::string_view rest = std::string_view(key).substr(dot + 10);
    const std::size_t digits = DigitsAt(rest);
    if (!scope || digits == 0 || digits >= rest.size() || rest[digits] != '.') continue;
    const SurfaceId id = ParseId(rest.substr(0, digits)).value_or(0);
    const std::string_view what = rest.substr(digits + 1);
    const auto [it, added] = index.try_emplace({*scope, id}, model.bind_groups.size());
    // Any well-formed setting of a group creates it, even one whose kind is not read below; its
    // names then stay empty.
    if (added) model.bind_groups.push_back({*scope, id, "", "", false, {}});
    // Taken after the push, which may move the groups.
    BindGroup& g = model.bind_groups[it->second];
    const auto cp932 = [&](std::string_view t) {
      if (!utf8) return std::string(t);
      std::vector<EncodingProblem> unused;
      return Utf8ToCp932(t, unused);
    };
    if (what == "name" && f.size() > 2) {
      g.category = cp932(f[1].text);
      g.part = cp932(f[2].text);
      // kShellDescript takes the place of a file index, since descript.txt is not among
      // model.files.
      g.at = {kShellDescript, text.offset, text.text.size(), line, text.offset - line_start + 1};
    } else if (what == "default") {
      // Any value but "1" means off, and a later line overrides an earlier one.
      g.is_default = f[1].text == "1";
    }
  }
}

ShellModel ReadShell(Lookup& files, const Shell& shell) {
  ShellModel model;
  model.name = shell.name;
  // Holds for a name that is in code page 932 already; a UTF-8 one is converted further down, once
  // descript.txt has been read.
  model.name_cp932 = shell.name;
  model.folder = shell.folder;
  model.shell_files = shell.files;
  const FileTree& tree = files.Tree();
  std::vector<IdRange> pictures;
  std::vector<std::string> definitions;
  std::string alias;
  for (const std::string& f : shell.files) {
    // Definition files and surface pictures count only directly in the shell folder, not in
    // folders below it.
    if (f.find('/') != std::string::npos) continue;
    const std::string folded = FoldedCase(f);
    if (const std::optional<SurfaceId> id = PictureIdOf(f)) pictures.push_back({*id, *id});
    if (folded.starts_with("surfaces") && folded.ends_with(".txt"))
      definitions.push_back(f);
    else if (folded == "alias.txt" && alias.empty())
      alias = f;
  }
  // Name order as the baseware sorts them: without case.
  std::stable_sort(
      definitions.begin(), definitions.end(),
      [](const std::string& a, const std::string& b) { return FoldedCase(a) < FoldedCase(b); });
  // Put last, so that aliases from alias.txt follow those of the same character in the surfaces
  // files.
  if (!alias.empty()) definitions.push_back(alias);
  model.pictures.Add(pictures);
  for (const std::string& name : definitions) {
    DefinitionFile file;
    file.path = Joined(shell.folder, name);
    // A file that cannot be read stays in the list with empty bytes and simply yields no blocks.
    file.bytes = tree.Read(file.path).value_or("");
    file.charset = CharsetOf(file.bytes);
    // Without a charset line the file counts as code page 932, whatever its bytes look like. A
    // charset that is not known may leave no encoding, and such text is kept as it is.
    file.encoding = file.charset.empty() ? language::Encoding::kCp932
                                         : dialects::EncodingOfCharset(file.charset);
    model.files.push_back(std::move(file));
  }
  // Only starts when every file is loaded: the reader views into a file's bytes, which could move
  // if model.files still grew.
  for (std::size_t i = 0; i < model.files.size(); ++i)
    ReadDefinitionFile(model.files[i].bytes, i, model);
  if (const std::optional<std::string> descript =
          files.FindFile(Joined(shell.folder, "descript.txt"))) {
    model.descript_path = *descript;
    model.descript_bytes = tree.Read(*descript).value_or("");
    ReadBindGroups(model.descript_bytes, model);
    const Descript settings = Descript::Read(model.descript_bytes);
    const std::optional<std::string_view> charset = settings.Value("charset");
    if (EncodingOfBytes(model.descript_bytes, charset.value_or("")) == language::Encoding::kUtf8) {
      std::vector<EncodingProblem> unused;
      model.name_cp932 = Utf8ToCp932(model.name, unused);
    }
  }
  // A surface exists through its picture or through a block that is not an append. With
  // surface0.png, a block surface5 and a block surface.append0-9, the set is 0 and 5.
  std::vector<IdRange> all = pictures;
  for (const SurfaceBlock& b : model.blocks)
    if (!b.append) all.insert(all.end(), b.ids.Ranges().begin(), b.ids.Ranges().end());
  model.surfaces.Add(std::move(all));
  return model;
}

}  // namespace ssp::ghost
