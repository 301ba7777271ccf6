// Hover and completion from a ghost's shells: the surface behind \s[...] in a script, and the
// method and interval words of a shell's surfaces*.txt. The lookups are the shell model's; this
// file only writes them as Markdown and completion items.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "protocol.h"
#include "server.h"
#include "shell_check.h"
#include "shell_words.h"
#include "surface_lookup.h"
#include "tag_help.h"
#include "text_encoding.h"

namespace ssp::lsp {

namespace {

using ghost::ShellModel;
using ghost::SurfaceDefinition;
using ghost::SurfaceId;

// Surfaces offered in one completion list at most: a block "surface0-99999999" would be 10^8.
constexpr std::size_t kMostSurfaces = 1000;

std::string ShellName(const ShellModel& shell) { return std::string(ghost::NameOf(shell.folder)); }

// "surfaces.txt:12" of a block's name line.
std::string WhereDefined(const ShellModel& shell, const ghost::SurfaceBlock& block) {
  // The block must come from this same shell, since name_at.file is an index into shell.files;
  // paired with another shell it would name the wrong file or run past the list.
  return std::string(ghost::NameOf(shell.files[block.name_at.file].path)) + ":" +
         std::to_string(block.name_at.line);
}

// Where a shell defines a surface: its blocks' file:line, then its surfaceN.png.
std::string WhereDefined(const ShellModel& shell, const SurfaceDefinition& definition) {
  // Two blocks and a picture give "surfaces.txt:12, surfaces.txt:40, surface0.png"; a definition
  // with neither gives an empty string.
  std::string out;
  for (const ghost::SurfaceBlock* b : definition.blocks) {
    if (!out.empty()) out += ", ";
    out += WhereDefined(shell, *b);
  }
  if (!definition.picture.empty()) {
    if (!out.empty()) out += ", ";
    out += definition.picture;
  }
  return out;
}

std::string IdList(const std::vector<SurfaceId>& ids) {
  std::string out;
  for (const SurfaceId id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// Shell names are held in code page 932, while what goes to the client is UTF-8. The decoder is
// static, so it is built on the first call and reused by later ones; bytes it cannot decode become
// replacement characters instead of failing the request.
std::string Cp932AsUtf8(std::string_view cp932) {
  static Cp932Decoder decode(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false);
  return decode(cp932);
}

// The Markdown of one shell's surface for a hover: where it is defined and its picture; for a
// surface it lacks, the nearest that it defines.
void AppendShellSurface(std::string& md, const std::filesystem::path& root, const ShellModel& shell,
                        std::optional<SurfaceId> id, std::string_view alias, std::size_t scope,
                        bool several) {
  // With a single shell the lines stand bare; with several, each shell becomes a list item that
  // starts with its name.
  const std::string prefix = several ? "- shell `" + ShellName(shell) + "`: " : "";
  std::vector<SurfaceId> ids;
  // SurfaceHover passes either an ID or an alias, not both. An ID gives a list of one, while an
  // alias may stand for several surfaces, and the loop below treats both alike.
  if (id) ids.push_back(*id);
  if (!alias.empty()) {
    std::vector<EncodingProblem> unused;
    // Aliases belong to a character, so the same name can lead elsewhere for another scope. The
    // name goes back to code page 932 because the model keeps it so, and conversion problems are
    // dropped here.
    ids = ghost::AliasTargets(shell, scope, Utf8ToCp932(alias, unused));
    if (ids.empty()) {
      md += prefix + "no alias of this name for this character\n";
      return;
    }
    // The shell's prefix is spent on this line, so the surfaces of an alias follow with a
    // two-space indent instead, which keeps them inside the same list item.
    md += prefix + "alias of " + IdList(ids) + "\n";
  }
  for (const SurfaceId shown : ids) {
    const SurfaceDefinition definition = ghost::DefinitionOf(shell, shown);
    if (!definition.Found()) {
      md +=
          (alias.empty() ? prefix : "  ") + "surface " + std::to_string(shown) + " is not defined";
      // At most three neighbours are named, and the parenthesis is left out when there are none.
      const std::vector<SurfaceId> near = shell.surfaces.Nearest(shown, 3);
      if (!near.empty()) md += " (defined near it: " + IdList(near) + ")";
      md += "\n";
      continue;
    }
    md += (alias.empty() ? prefix : "  ") + "surface " + std::to_string(shown) + " at " +
          WhereDefined(shell, definition) + "\n";
    // The picture's path is built from root, folder and file name and normalized before it becomes
    // a URI. The line breaks around the image set it off as a paragraph of its own, indented to
    // stay in the list item.
    const std::string picture = ghost::PictureOf(definition);
    if (!picture.empty())
      md += "\n  ![surface " + std::to_string(shown) + "](" +
            UriOfPath((root / shell.folder / picture).lexically_normal().string()) + ")\n\n";
  }
}

// The one-line meaning of the word of slot in line, as a hover; empty when it is no known word.
std::string ShellWordMarkdown(std::string_view line, const ghost::ShellWordSlot& slot) {
  // The slot's offsets count from the start of line, so this must be the very line the slot was
  // found in.
  const std::string_view word = line.substr(slot.begin, slot.end - slot.begin);
  const ghost::ShellWord* known = ghost::FindShellWord(slot.kind, word);
  const char* what = slot.kind == ghost::ShellWordKind::kMethod ? "method" : "interval";
  if (known == nullptr) return {};
  // Appended: GCC 12 warns wrongly (-Wrestrict) of "`" + a temporary string.
  std::string md(1, '`');
  md.append(known->word).append("`: ").append(what).append("\n\n").append(known->meaning);
  return md.append("\n");
}

}  // namespace

// Returns a block of Markdown that begins with a line break, or an empty string when the tag names
// no surface, hides the character, or no shells are found for the document.
std::string Server::SurfaceHover(const std::string& uri, std::size_t scope, std::string_view tag) {
  const std::optional<std::string_view> written = SurfaceOfTag(tag);
  if (!written || written->empty()) return {};
  // Text that does not parse as an ID is taken for an alias: "10" is looked up as a surface,
  // "smile" as an alias of the character in scope.
  const std::optional<SurfaceId> id = ghost::ParseId(*written);
  if (id && *id < 0) return {};  // -1 hides the character
  const std::optional<std::string> path = PathOfUri(uri);
  if (!path) return {};
  const GhostShells* shells = Session().ShellsOf(*path);
  if (shells == nullptr) return {};
  const std::vector<ShellModel>& models = shells->use.Shells();
  std::string md = "\n**Surface " + std::string(*written) + "** for \\p[" + std::to_string(scope) +
                   "]" +
                   (scope == 0   ? " (sakura)"
                    : scope == 1 ? " (kero)"
                                 : "") +
                   ":\n\n";
  // The alias argument is empty whenever an ID was parsed, which is how AppendShellSurface tells
  // the two cases apart.
  for (const ShellModel& shell : models)
    AppendShellSurface(md, shells->root, shell, id, id ? std::string_view() : *written, scope,
                       models.size() > 1);
  return md;
}

// A null result means no hover: the document is no shell definition, or the cursor is on no known
// word.
Json Server::ShellWordHover(const OpenDocument& open, Position position) {
  const std::optional<std::string> path = PathOfUri(open.uri);
  if (!path || !Session().IsShellDefinition(*path)) return nullptr;
  const std::string_view text = open.text;
  const std::size_t offset = OffsetOf(text, position, encoding_);
  const std::size_t begin = LineOffset(text, position.line);
  std::size_t end = begin;
  while (end < text.size() && !IsLineEnd(text[end])) ++end;
  const std::string_view line = text.substr(begin, end - begin);
  // The cursor is made relative to the line: a document offset of 107 in a line that begins at 100
  // becomes 7. The min keeps the unsigned subtraction from wrapping if the offset lies before the
  // line.
  const ghost::ShellWordSlot slot = ghost::ShellWordSlotAt(line, offset - std::min(offset, begin));
  if (slot.kind == ghost::ShellWordKind::kNone) return nullptr;
  const std::string md = ShellWordMarkdown(line, slot);
  if (md.empty()) return nullptr;
  PositionWalker walker(text, encoding_);
  // The slot counts from the line, so begin is added back to get document offsets.
  const Position start = walker.At(begin + slot.begin);
  return ToJson(HoverResult{md, {start, walker.At(begin + slot.end)}});
}

Json Server::ShellCompletion(const OpenDocument& open, Position position,
                             std::string_view line_before) {
  const std::optional<std::string> path = PathOfUri(open.uri);
  if (!path) return nullptr;
  // Builds an empty list whose edit range runs from replace_from to the cursor. For "\s[12" with
  // the cursor at character 5 and replace_from 3, two units are taken off and the range starts at
  // 3. The min stops character from wrapping below zero.
  const auto list_from = [&](std::size_t replace_from) {
    Position from = position;
    from.character -= std::min(from.character, UnitsOf(line_before.substr(replace_from)));
    return CompletionList{{from, position}, {}};
  };
  if (Session().IsShellDefinition(*path)) {
    const ghost::ShellWordSlot slot = ghost::ShellWordSlotAt(line_before, line_before.size());
    // Inside a shell definition, a place that takes no word gets an empty list rather than null.
    if (slot.kind == ghost::ShellWordKind::kNone)
      return ToJson(CompletionList{{position, position}, {}});
    CompletionList list = list_from(slot.begin);
    const bool method = slot.kind == ghost::ShellWordKind::kMethod;
    for (const ghost::ShellWord& w : method ? ghost::MethodWords() : ghost::IntervalWords())
      list.items.push_back({std::string(w.word), std::string(w.meaning), std::string(w.word),
                            std::string(w.word), 14});
    return ToJson(list);
  }
  // Only the first field of the first bracket of \s holds a surface: "\s[1" passes, while "\s[1,"
  // already has two fields and gets null.
  const std::optional<catalog::OpenBracket> bracket = OpenBracketAt(line_before);
  if (!bracket || bracket->name != "\\s" || bracket->bracket != 0 || bracket->fields.size() != 1)
    return nullptr;
  const GhostShells* shells = Session().ShellsOf(*path);
  if (shells == nullptr) return nullptr;
  const std::string_view typed = bracket->fields.back();
  // The field is a view into line_before, so the distance between the two pointers is its offset
  // there. The typed text sets only where the replacement begins; the items are not filtered by
  // it.
  CompletionList list = list_from(static_cast<std::size_t>(typed.data() - line_before.data()));
  // The tag does not say whose surface it sets, so the speaker is followed through the tags before
  // the cursor; it selects the aliases below.
  const std::size_t scope = SpeakerAtEnd(line_before);
  const std::vector<ShellModel>& models = shells->use.Shells();
  const bool several = models.size() > 1;
  // Each ID once, with where every shell that has it defines it.
  std::map<SurfaceId, std::string> details;
  for (const ShellModel& shell : models) {
    for (const ghost::IdRange& r : shell.surfaces.Ranges()) {
      // The limit counts distinct IDs over all shells and is tested before each insertion, so a
      // first range of 0-99999999 stops after ID 999.
      for (SurfaceId id = r.first; id <= r.last && details.size() < kMostSurfaces; ++id) {
        // Indexing creates an empty entry on first sight; text already there came from an earlier
        // definition, hence the "; " between them.
        std::string& detail = details[id];
        if (!detail.empty()) detail += "; ";
        if (several) detail += ShellName(shell) + ": ";
        detail += WhereDefined(shell, ghost::DefinitionOf(shell, id));
      }
    }
  }
  // The map is ordered by number, so 2 comes before 10.
  for (const auto& [id, detail] : details) {
    const std::string label = std::to_string(id);
    list.items.push_back({label, detail, label, label, 12});
  }
  // The aliases of the character speaking, each name once.
  std::set<std::string> names;
  for (const ShellModel& shell : models) {
    // A shell may have no aliases for this character, so the lookup must allow for a miss. Names
    // are converted before they enter the set, which removes duplicates between shells as well.
    if (const auto it = shell.aliases.find(scope); it != shell.aliases.end())
      for (const ghost::Alias& a : it->second) names.insert(Cp932AsUtf8(a.name));
    // Names written on the surface blocks themselves carry no character, so they are offered
    // whatever the scope.
    for (const ghost::SurfaceBlock& b : shell.blocks)
      for (const std::string& n : b.names) names.insert(Cp932AsUtf8(n));
  }
  for (const std::string& name : names)
    list.items.push_back({name, "a surface alias", name, name, 12});
  return ToJson(list);
}

}  // namespace ssp::lsp
