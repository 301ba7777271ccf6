/*
 * Turns a ghost on disk into plain data for display, with text decoded to UTF-8. ViewGhost reads
 * the ghost model, then builds one ShellModel per shell and runs a ShellViewer over it, and last
 * lets ViewScripts add the dictionaries' scripts. The shell model keeps only part of each
 * definition line, so the viewer goes back through the stored Place of an element, interval or
 * pattern to the file's bytes and reads coordinates and waits from there. The views own their
 * strings, so they outlive the models they were made from.
 */
#include "ghost_view.h"

#include <algorithm>
#include <charconv>

#include "dialect.h"
#include "surface_lookup.h"
#include "text_encoding.h"

namespace ssp::ghost {
namespace {

// Every encoding but UTF-8, a missing one included, is decoded as code page 932, so callers may
// pass an unknown encoding on as it is. UTF-8 text is copied without a check.
std::string Utf8Of(std::string_view text, std::optional<language::Encoding> encoding) {
  if (encoding == language::Encoding::kUtf8) return std::string(text);
  return Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(std::string(text));
}

// The result views into the caller's buffer. A carriage return is dropped at the end only, which
// is where a CRLF file leaves it once lines are split at the newline.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

// The comma-separated fields of a line, blanks around each dropped.
std::vector<std::string_view> FieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  // The loop ends by returning after the last field, so even an empty line gives one empty field,
  // and "a,,b" gives three.
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    // Without a further comma the length is npos - from, still more than what is left, and substr
    // cuts it to the end of the line.
    fields.push_back(Trim(line.substr(from, comma - from)));
    if (comma == std::string_view::npos) return fields;
    from = comma + 1;
  }
}

// The number at the start of text (an optional "-" and digits); 0 when it has none.
std::int64_t LeadingNumber(std::string_view text) {
  // from_chars leaves n untouched when there are no digits or the number overflows, so both give
  // 0. It stops at the first other character: "100-200" gives 100.
  std::int64_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// A field missing at the end of a short line reads as empty, which LeadingNumber then turns into
// 0.
std::string_view FieldOr(const std::vector<std::string_view>& f, std::size_t i) {
  return i < f.size() ? f[i] : std::string_view();
}

// Builds the view of one shell. It keeps references to the lookup and the model, so both must live
// as long as the viewer.
class ShellViewer {
 public:
  ShellViewer(Lookup& files, const ShellModel& model) : files_(files), model_(model) {
    // Pictures in subfolders do not count as surfaces. Two names can give one ID, such as
    // surface1.png and surface01.png; try_emplace keeps the first in list order.
    for (const std::string& f : model.shell_files)
      if (f.find('/') == std::string::npos)
        if (const std::optional<SurfaceId> id = PictureIdOf(f)) pictures_.try_emplace(*id, f);
  }

  ShellView View(std::size_t max_surfaces) {
    ShellView view;
    view.name = model_.name;
    view.folder = model_.folder;
    // The ranges are sorted and disjoint, so surfaces come out in ascending ID order without
    // repeats. ApplyBlocks relies on that order for its binary search.
    for (const IdRange& r : model_.surfaces.Ranges()) {
      for (SurfaceId id = r.first; id <= r.last; ++id) {
        // Once the list is full, the rest of this range is counted without walking it, and each
        // later range is counted whole at its first ID. With a limit of 4096 and the single range
        // 0-9999, 9999 - 4096 + 1 = 5904 are left out.
        if (view.surfaces.size() == max_surfaces) {
          view.surfaces_left_out += static_cast<std::uint64_t>(r.last - id + 1);
          break;
        }
        view.surfaces.push_back(Surface(id));
      }
    }
    view.blocks_left_out = ApplyBlocks(view.surfaces);
    // Repeats are dropped only after all blocks were applied, since a later block may replace what
    // an earlier one gave.
    for (SurfaceView& s : view.surfaces) {
      KeepLastByKey(s.elements);
      KeepLastByKey(s.animations);
    }
    // The model holds alias names in code page 932 when their file is UTF-8 too, so they are
    // decoded as that here whatever the file's encoding.
    for (const auto& [scope, aliases] : model_.aliases)
      for (const Alias& a : aliases)
        view.aliases[scope].emplace_back(Utf8Of(a.name, language::Encoding::kCp932), a.ids);
    return view;
  }

 private:
  // A surface that is defined by a block alone has no entry in pictures_ and keeps an empty
  // picture.
  SurfaceView Surface(SurfaceId id) {
    SurfaceView s;
    s.id = id;
    if (const auto it = pictures_.find(id); it != pictures_.end()) s.picture = Picture(it->second);
    return s;
  }

  // The picture that the shell names as written, found without case, and its .pna mask.
  PictureView Picture(const std::string& written) {
    PictureView p;
    p.written = written;
    p.path = files_.FindFile(Joined(model_.folder, written)).value_or("");
    if (p.path.empty()) return p;
    // The mask has the picture's name with its last extension replaced: surface0.png gives
    // surface0.pna. For a name without a dot, substr takes all of it and .pna is added.
    const std::size_t dot = written.rfind('.');
    const std::string mask = written.substr(0, dot) + ".pna";
    p.mask = files_.FindFile(Joined(model_.folder, mask)).value_or("");
    return p;
  }

  // Each block adds its elements and animations to the surfaces it names, in file order; a later
  // element or animation of the same number replaces an earlier one. Returns how many blocks
  // were left out once kMaxShellParts were given.
  std::size_t ApplyBlocks(std::vector<SurfaceView>& surfaces) {
    std::size_t parts = 0;
    for (std::size_t b = 0; b < model_.blocks.size(); ++b) {
      const SurfaceBlock& block = model_.blocks[b];
      if (parts > kMaxShellParts) return model_.blocks.size() - b;
      // Built once per block and then copied to each surface, so the file lookups behind an
      // element's picture are not repeated for every ID the block names.
      std::vector<ElementView> elements;
      for (const SurfaceElement& e : block.elements) elements.push_back(Element(e));
      std::vector<AnimationView> animations;
      for (const Animation& a : block.animations) animations.push_back(AnimationOf(a));
      if (elements.empty() && animations.empty()) continue;
      for (const IdRange& r : block.ids.Ranges()) {
        // The search runs over listed surfaces, not over the IDs of the range, so a huge range
        // costs no more than the list is long. An ID that is not listed gets nothing, as with a
        // surface.append for a surface that nothing defines.
        auto it = std::lower_bound(surfaces.begin(), surfaces.end(), r.first,
                                   [](const SurfaceView& s, SurfaceId id) { return s.id < id; });
        for (; it != surfaces.end() && it->id <= r.last; ++it) {
          it->elements.insert(it->elements.end(), elements.begin(), elements.end());
          it->animations.insert(it->animations.end(), animations.begin(), animations.end());
          parts += elements.size() + animations.size();
        }
      }
    }
    return 0;
  }

  // The two overloads let KeepLastByKey work on elements and animations alike.
  static SurfaceId KeyOf(const ElementView& e) { return e.index; }
  static SurfaceId KeyOf(const AnimationView& a) { return a.id; }

  // list sorted by key, the last of the items with one key kept: O(n log n), however the
  // shell orders its numbers.
  template <typename T>
  static void KeepLastByKey(std::vector<T>& list) {
    // The sort must be stable: among equal keys the order of the file remains, which makes the
    // last of a run the latest definition. Keys 1a, 0b, 1c become 0b, 1a, 1c, and 0b, 1c are kept.
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return KeyOf(a) < KeyOf(b); });
    std::vector<T> kept;
    kept.reserve(list.size());
    // An item is moved out only after it was compared with its successor, so no moved-from item is
    // read.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (i + 1 == list.size() || KeyOf(list[i + 1]) != KeyOf(list[i]))
        kept.push_back(std::move(list[i]));
    list = std::move(kept);
  }

  // A view into the model's bytes, empty when the place's file index is not in model_.files. The
  // offset must lie within the file, since substr throws beyond its end.
  std::string_view LineAt(const Place& at) const {
    if (at.file >= model_.files.size()) return {};
    return std::string_view(model_.files[at.file].bytes).substr(at.offset, at.length);
  }

  std::string Utf8Line(const Place& at) const {
    const std::optional<language::Encoding> e =
        at.file < model_.files.size() ? model_.files[at.file].encoding : std::nullopt;
    return Utf8Of(LineAt(at), e);
  }

  ElementView Element(const SurfaceElement& e) {
    // The fields view into this string, so it must stay alive until the last of them is read.
    // Decoding the whole line first makes the picture's name UTF-8 for the lookup.
    const std::string line = Utf8Line(e.at);
    const std::vector<std::string_view> f = FieldsOf(line);
    ElementView v;
    v.index = e.index;
    // For "element0,overlay,hat.png,10,-20" the method is field 1, the picture field 2, and x and
    // y are 10 and -20.
    v.method = FoldedCase(FieldOr(f, 1));
    v.picture = Picture(std::string(FieldOr(f, 2)));
    v.x = LeadingNumber(FieldOr(f, 3));
    v.y = LeadingNumber(FieldOr(f, 4));
    return v;
  }

  AnimationView AnimationOf(const Animation& a) const {
    AnimationView v;
    v.id = a.id;
    v.interval = a.interval;
    // An interval line without a second field leaves interval_at unset, so its place may be used
    // only when there is an interval.
    if (!a.interval.empty()) {
      // interval_at covers just the interval's word, so the line around it is needed to reach the
      // number: "0interval,random,4" has 4 in field 2.
      const std::vector<std::string_view> f = FieldsOf(LineAt(LineOfPlace(a.interval_at)));
      v.interval_number = LeadingNumber(FieldOr(f, 2));
    }
    for (const AnimationPattern& p : a.patterns) v.patterns.push_back(Pattern(p, a.old_form));
    return v;
  }

  // The whole line that a place inside it stands on.
  Place LineOfPlace(const Place& inside) const {
    // Only offset and length are widened to the line; the line and column numbers stay those of
    // the inner place. In "a\nb,c\nd" a place at offset 4 gives offset 2 and length 3, which is
    // "b,c".
    if (inside.file >= model_.files.size()) return {};
    const std::string_view bytes = model_.files[inside.file].bytes;
    std::size_t begin = bytes.rfind('\n', inside.offset);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::size_t end = bytes.find('\n', inside.offset);
    if (end == std::string_view::npos) end = bytes.size();
    Place p = inside;
    p.offset = begin;
    p.length = end - begin;
    return p;
  }

  // animationN.patternM,method,surface,wait,x,y or NpatternM,surface,wait,method,x,y (the wait
  // in tens of milliseconds).
  PatternView Pattern(const AnimationPattern& p, bool old_form) const {
    const std::vector<std::string_view> f = FieldsOf(LineAt(p.at));
    PatternView v;
    v.method = FoldedCase(p.method);
    v.surface = p.surface;
    // The wait stands in field 3 of the new form and in field 2 of the old, while x and y are
    // fields 4 and 5 in both. "0pattern1,10,5,overlay,3,-4" waits 5 * 10 = 50 ms at x 3, y -4.
    const std::int64_t wait = LeadingNumber(FieldOr(f, 3 - (old_form ? 1 : 0)));
    v.wait_ms = old_form ? wait * 10 : wait;
    v.x = LeadingNumber(FieldOr(f, 4));
    v.y = LeadingNumber(FieldOr(f, 5));
    for (const auto& [id, place] : p.animations) v.animations.push_back(id);
    return v;
  }

  Lookup& files_;
  const ShellModel& model_;
  std::map<SurfaceId, std::string> pictures_;
};

// A definition in a dictionary: where its name stands, and the name as UTF-8.
struct NamedAt {
  std::size_t offset;
  std::string name;
};

// The definitions of each dictionary by offset, as the ghost's dialect finds them.
std::vector<std::vector<NamedAt>> DefinitionsOf(const dialects::Dialect& dialect,
                                                const std::vector<dialects::Dictionary>& dicts) {
  // One list per dictionary, under the same index as in dicts, and empty for a dictionary without
  // definitions.
  std::vector<std::vector<NamedAt>> out(dicts.size());
  for (const dialects::Definition& d : dialect.Definitions(dicts))
    if (d.dictionary < dicts.size())
      out[d.dictionary].push_back({d.offset, Utf8Of(d.name, dicts[d.dictionary].encoding)});
  // ViewScripts searches these lists by offset and needs them sorted.
  for (std::vector<NamedAt>& list : out)
    std::stable_sort(list.begin(), list.end(),
                     [](const NamedAt& a, const NamedAt& b) { return a.offset < b.offset; });
  return out;
}

// Where each line of bytes begins.
std::vector<std::size_t> LineStarts(std::string_view bytes) {
  // The first line begins at 0 even in an empty file, so the list is never empty and ViewScripts
  // can step back from its upper bound.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1))
    starts.push_back(i + 1);
  return starts;
}

void ViewScripts(const FileTree& tree, const Ghost& ghost, GhostView& view) {
  if (!ghost.dictionaries) {
    if (!ghost.dictionaries_note.empty()) view.notes.push_back(ghost.dictionaries_note);
    return;
  }
  const dialects::Dialect* dialect = dialects::DialectNamed(ghost.dialect);
  if (dialect == nullptr) return;
  std::vector<dialects::Dictionary> dicts;
  for (const dialects::GhostFile& f : ghost.dictionaries->loaded) {
    const std::string path = f.path.generic_string();
    std::optional<std::string> bytes = tree.Read(path);
    // A dictionary that cannot be read is skipped, so the indexes in definitions and scripts count
    // within dicts and not within the ghost's loaded list.
    if (!bytes) continue;
    dicts.push_back({path, std::move(*bytes), f.encoding});
  }
  for (const std::string& p : ghost.dictionaries->problems) view.notes.push_back(p);
  const std::vector<std::vector<NamedAt>> names = DefinitionsOf(*dialect, dicts);
  std::vector<std::vector<std::size_t>> lines(dicts.size());
  for (std::size_t k = 0; k < dicts.size(); ++k) lines[k] = LineStarts(dicts[k].bytes);
  for (const dialects::Script& s : dialect->Scripts(dicts)) {
    if (s.dictionary >= dicts.size()) continue;
    ScriptView v;
    v.dictionary = dicts[s.dictionary].path;
    // The first origin is taken as the script's byte offset in its dictionary; a script without
    // any counts as standing at the start.
    const std::size_t origin = s.origin.empty() ? 0 : s.origin.front();
    const std::vector<std::size_t>& starts = lines[s.dictionary];
    const auto line = std::upper_bound(starts.begin(), starts.end(), origin) - 1;
    v.line = static_cast<std::size_t>(line - starts.begin()) + 1;
    v.column = origin - *line + 1;
    const std::vector<NamedAt>& defs = names[s.dictionary];
    // The same search over the definitions: the one before the bound is the nearest that starts at
    // or before the script.
    const auto def = std::upper_bound(defs.begin(), defs.end(), origin,
                                      [](std::size_t o, const NamedAt& d) { return o < d.offset; });
    if (def != defs.begin()) v.name = std::prev(def)->name;
    v.text = Utf8Of(s.text, dicts[s.dictionary].encoding);
    v.doubt = !s.doubt.empty();
    view.scripts.push_back(std::move(v));
  }
}

// A missing setting and one that is not a whole number both give fallback. Blanks are trimmed
// first because ParseId accepts none.
SurfaceId DefaultSurface(const Descript& descript, std::string_view key, SurfaceId fallback) {
  const std::optional<std::string_view> value = descript.Value(key);
  if (!value) return fallback;
  return ParseId(Trim(*value)).value_or(fallback);
}

}  // namespace

GhostView ViewGhost(const FileTree& tree, std::string_view folder, std::size_t max_surfaces) {
  const Ghost ghost = ReadGhost(tree, folder);
  GhostView view;
  // The ghost's names are still raw bytes. The file is read again because its encoding may have to
  // be told from its content when it names no charset.
  const std::string descript = tree.Read(ghost.descript_path).value_or("");
  const std::optional<language::Encoding> encoding =
      EncodingOfFile(ghost, tree, ghost.descript_path, descript);
  view.name = Utf8Of(ghost.name, encoding);
  view.sakura_name = Utf8Of(ghost.sakura_name, encoding);
  view.kero_name = Utf8Of(ghost.kero_name, encoding);
  view.dialect = std::string(ghost.dialect);
  view.sakura_default = DefaultSurface(ghost.descript, "sakura.seriko.defaultsurface", 0);
  view.kero_default = DefaultSurface(ghost.descript, "kero.seriko.defaultsurface", 10);
  Lookup files(tree);
  for (const Shell& shell : ghost.shells) {
    const ShellModel model = ReadShell(files, shell);
    ShellView shell_view = ShellViewer(files, model).View(max_surfaces);
    const Descript settings = Descript::Read(model.descript_bytes);  // charset views into it
    const std::optional<std::string_view> charset = settings.Value("charset");
    // View copied the name as raw bytes; it is replaced here by the UTF-8 form, decoded by the
    // charset of the shell's own descript.txt.
    shell_view.name =
        Utf8Of(model.name, EncodingOfBytes(model.descript_bytes, charset.value_or("")));
    view.shells.push_back(std::move(shell_view));
  }
  ViewScripts(tree, ghost, view);
  return view;
}

}  // namespace ssp::ghost
