#include "shell_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "dialect.h"
#include "machine_forms.h"
#include "shell_words.h"
#include "tag_catalog.h"

namespace ssp {

namespace {

using ghost::Animation;
using ghost::AnimationPattern;
using ghost::IdRange;
using ghost::IdSet;
using ghost::Place;
using ghost::ShellModel;
using ghost::SurfaceBlock;
using ghost::SurfaceId;

Finding MakeShellFinding(const SourceText& source, RuleId rule, std::string message,
                         std::size_t offset, std::size_t length) {
  Finding f;
  f.severity = RuleOf(rule).severity;
  f.rule = rule;
  f.message = std::move(message);
  f.offset = offset;
  f.length = length;
  f.text = source.Utf8At(offset, length);
  return f;
}

// Sorts findings into file order.
void InFileOrder(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
}

std::string IdList(const std::vector<SurfaceId>& ids) {
  std::string out;
  for (const SurfaceId id : ids) {
    if (!out.empty()) out += ", ";
    out += std::to_string(id);
  }
  return out;
}

// The method and interval words are the shell reader's (shell_words.h); the baseware knows
// more methods, so a method word not among them is reported only when it is a typo away from one.
bool Known(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Checks one shell's definition files: a pass over its blocks, in file order.
class DefinitionCheck {
 public:
  DefinitionCheck(ghost::Lookup& files, const ShellModel& shell) : files_(files), shell_(shell) {
    out_.resize(shell.files.size());
    for (std::size_t i = 0; i < shell.files.size(); ++i) {
      out_[i].path = shell.files[i].path;
      out_[i].source.file = shell.files[i].bytes;
      out_[i].source.encoding =
          shell.files[i].encoding == language::Encoding::kUtf8 ? Encoding::kUtf8 : Encoding::kCp932;
      out_[i].source.text_begin = shell.files[i].bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    }
  }

  std::vector<ShellFileFindings> Run() {
    for (const ghost::ShellProblem& p : shell_.problems) Problem(p);
    IndexAnimations();
    for (const SurfaceBlock& b : shell_.blocks) Block(b);
    MixedForms();
    for (ShellFileFindings& f : out_) InFileOrder(f.findings);
    return std::move(out_);
  }

 private:
  void Add(const Place& at, RuleId rule, std::string message) {
    if (at.file >= out_.size()) return;
    ShellFileFindings& f = out_[at.file];
    f.findings.push_back(
        MakeShellFinding(f.source, rule, std::move(message), at.offset, at.length));
  }

  std::string Where(const Place& at) const {
    return std::string(ghost::NameOf(shell_.files[at.file].path)) + ":" + std::to_string(at.line) +
           ":" + std::to_string(at.column);
  }

  void Problem(const ghost::ShellProblem& p) {
    if (p.kind == ghost::ShellProblem::Kind::kUnclosedBlock)
      Add(p.at, RuleId::kSurfacesUnclosedBlock,
          "this block is not closed: add a line with \"}\" alone where it ends; the baseware "
          "reads what follows as part of it");
    else
      Add(p.at, RuleId::kSurfacesBraceOnNameLine,
          "\"{\" on the name line opens no block: put the \"{\" alone on the next line");
  }

  // Which surfaces have each animation ID, over every block: a start or stop in a block may
  // name an animation that another block (a surface.append) adds to the same surfaces.
  void IndexAnimations() {
    std::map<SurfaceId, std::vector<IdRange>> ranges;
    for (const SurfaceBlock& b : shell_.blocks)
      for (const Animation& a : b.animations) {
        std::vector<IdRange>& r = ranges[a.id];
        r.insert(r.end(), b.ids.Ranges().begin(), b.ids.Ranges().end());
      }
    for (auto& [id, r] : ranges) animations_[id].Add(std::move(r));
  }

  void Block(const SurfaceBlock& b) {
    if (!b.append) Duplicates(b);
    for (const ghost::SurfaceElement& e : b.elements) {
      MethodWord(e.method, e.method_at);
      Picture(e);
    }
    for (const Animation& a : b.animations) {
      if (!a.interval.empty()) Interval(a);
      for (const AnimationPattern& p : a.patterns) Pattern(b, p);
    }
  }

  // A defining block whose IDs an earlier defining block has: the surfaces are defined twice.
  // The earlier definitions are kept as disjoint pieces, each with the block that defined it
  // last; a piece that a later block covers is merged into that block's, so that each piece is
  // visited once after it is made (linear in the blocks' ranges, with a log for the map).
  void Duplicates(const SurfaceBlock& b) {
    const SurfaceBlock* earlier = nullptr;
    SurfaceId first_twice = 0;
    for (const IdRange& r : b.ids.Ranges()) {
      auto it = defined_.upper_bound(r.first);
      if (it != defined_.begin() && std::prev(it)->second.first >= r.first) --it;
      while (it != defined_.end() && it->first <= r.last) {
        if (earlier == nullptr) {
          earlier = it->second.second;
          first_twice = std::max(it->first, r.first);
        }
        // Keep the parts of the piece outside r.
        const SurfaceId piece_first = it->first, piece_last = it->second.first;
        const SurfaceBlock* owner = it->second.second;
        it = defined_.erase(it);
        if (piece_first < r.first)
          defined_.emplace(piece_first, std::make_pair(r.first - 1, owner));
        if (piece_last > r.last) {
          defined_.emplace(r.last + 1, std::make_pair(piece_last, owner));
          break;
        }
      }
      defined_.emplace(r.first, std::make_pair(r.last, &b));
    }
    if (earlier != nullptr)
      Add(b.name_at, RuleId::kSurfacesDuplicateSurface,
          "surface " + std::to_string(first_twice) + " is already defined at " +
              Where(earlier->name_at) +
              ": the two definitions override each other; merge them, or add to the first with "
              "surface.append" +
              std::to_string(first_twice));
  }

  void MethodWord(const std::string& method, const Place& at) {
    if (method.empty() || Known(method, ghost::MethodNames())) return;
    const std::optional<std::string_view> near = catalog::SuggestWord(method, ghost::MethodNames());
    if (!near) return;  // the baseware knows methods beyond these notes
    Add(at, RuleId::kSurfacesUnknownWord,
        "\"" + method + "\" is not a method; did you mean \"" + std::string(*near) + "\"?");
  }

  void Interval(const Animation& a) {
    std::string_view words = a.interval;
    std::size_t from = 0;
    while (from <= words.size()) {
      const std::size_t plus = std::min(words.find('+', from), words.size());
      const std::string_view word = words.substr(from, plus - from);
      if (!Known(word, ghost::IntervalNames())) {
        const std::optional<std::string_view> near =
            catalog::SuggestWord(word, ghost::IntervalNames());
        Add(a.interval_at, RuleId::kSurfacesUnknownWord,
            "\"" + std::string(word) + "\" is not an interval of an animation" +
                (near ? "; did you mean \"" + std::string(*near) + "\"?"
                      : " (sometimes, rarely, random, periodic, always, runonce, never, yen-e, "
                        "talk, bind)"));
        return;
      }
      from = plus + 1;
    }
  }

  // An element's picture, found in the shell's folder as the baseware finds it; a name written
  // without ".png" is looked up with it too.
  void Picture(const ghost::SurfaceElement& e) {
    if (e.picture.empty()) return;
    const std::string path = ghost::Joined(shell_.folder, e.picture);
    if (files_.FindFile(path) || files_.FindFile(path + ".png")) return;
    Add(e.picture_at, RuleId::kSurfacesMissingPicture,
        "the picture \"" + e.picture +
            "\" is not in the shell's folder; the surface is drawn "
            "without it: add the file or correct the name");
  }

  void Pattern(const SurfaceBlock& b, const AnimationPattern& p) {
    MethodWord(p.method, p.method_at);
    if (p.surface && *p.surface >= 0 && !shell_.surfaces.Contains(*p.surface))
      Add(p.surface_at, RuleId::kSurfacesUnknownReference,
          "surface " + std::to_string(*p.surface) + " is not defined in this shell: add surface" +
              std::to_string(*p.surface) + ".png or a block for it, or correct the ID");
    for (const auto& [id, at] : p.animations) {
      const auto it = animations_.find(id);
      if (it != animations_.end() && it->second.Intersects(b.ids)) continue;
      Add(at, RuleId::kSurfacesUnknownReference,
          "animation " + std::to_string(id) + " is not defined for this surface: \"" + p.method +
              "\" does nothing; define animation" + std::to_string(id) + " or correct the ID");
    }
  }

  // Old-form and new-form animations in one shell: the finding stands at the first animation of
  // the form that was met second.
  void MixedForms() {
    const Animation* first[2] = {nullptr, nullptr};
    for (const SurfaceBlock& b : shell_.blocks)
      for (const Animation& a : b.animations) {
        const Animation*& slot = first[a.old_form ? 1 : 0];
        if (slot == nullptr || a.at.file < slot->at.file ||
            (a.at.file == slot->at.file && a.at.offset < slot->at.offset))
          slot = &a;
      }
    if (first[0] == nullptr || first[1] == nullptr) return;
    const bool old_second =
        first[1]->at.file > first[0]->at.file ||
        (first[1]->at.file == first[0]->at.file && first[1]->at.offset > first[0]->at.offset);
    const Animation& second = *first[old_second ? 1 : 0];
    const Animation& other = *first[old_second ? 0 : 1];
    Add(second.at, RuleId::kSurfacesMixedAnimationForms,
        std::string("this animation is in the ") + (old_second ? "old" : "new") +
            " form, but the shell also has animations in the " + (old_second ? "new" : "old") +
            " form (" + Where(other.at) + "): write them all in one form");
  }

  ghost::Lookup& files_;
  const ShellModel& shell_;
  std::vector<ShellFileFindings> out_;
  std::map<SurfaceId, IdSet> animations_;
  // first ID -> (last ID, the block that defined it last)
  std::map<SurfaceId, std::pair<SurfaceId, const SurfaceBlock*>> defined_;
};

// ---- scripts -----------------------------------------------------------------------------

// The content of a tag's brackets: "\s[5]" gives "5"; none without them.
std::optional<std::string_view> Bracketed(std::string_view tag, std::size_t name_length) {
  if (tag.size() < name_length + 2 || tag[name_length] != '[' || tag.back() != ']')
    return std::nullopt;
  return tag.substr(name_length + 1, tag.size() - name_length - 2);
}

// A parameter computed when the script runs: a placeholder of a dialect, or a meta word.
bool Computed(std::string_view text) {
  return text.find('%') != std::string_view::npos ||
         text.find(dialects::kCp932Placeholder) != std::string_view::npos ||
         text.find(dialects::kUtf8Placeholder) != std::string_view::npos;
}

// The comma-separated fields of \![...]'s content, "..." quoting a field; none when a backslash
// escapes something inside (then the fields are not plain).
std::optional<std::vector<std::string_view>> CommandFields(std::string_view content) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size()) {
      const char c = content[i];
      if (c == '\\') return std::nullopt;
      if (c == '"') quoted = !quoted;
      if (c != ',' || quoted) continue;
    }
    std::string_view f = content.substr(from, i - from);
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
    fields.push_back(f);
    from = i + 1;
  }
  return fields;
}

std::string_view CharacterName(std::size_t scope) {
  return scope == 0 ? " (sakura)" : scope == 1 ? " (kero)" : "";
}

}  // namespace

// What a tag looks up in a shell, gathered once: each lookup is then a search, whatever the
// number of blocks.
struct ShellUse::Index {
  std::set<SurfaceId> animations;
  std::set<std::string, std::less<>> names;  // of surface blocks' name lines, for every character
  std::map<std::size_t, std::set<std::string, std::less<>>> aliases;  // by scope
};

ShellUse::ShellUse(std::vector<ShellModel> shells) : shells_(std::move(shells)) {
  for (const ShellModel& s : shells_) {
    Index& index = *index_.emplace_back(std::make_unique<Index>());
    for (const SurfaceBlock& b : s.blocks) {
      for (const Animation& a : b.animations) index.animations.insert(a.id);
      index.names.insert(b.names.begin(), b.names.end());
    }
    for (const auto& [scope, aliases] : s.aliases)
      for (const ghost::Alias& a : aliases) index.aliases[scope].insert(a.name);
  }
}
ShellUse::~ShellUse() = default;
ShellUse::ShellUse(ShellUse&&) noexcept = default;
ShellUse& ShellUse::operator=(ShellUse&&) noexcept = default;

namespace {

// Checks one script's tags against the shells, element by element. It runs twice: first it only
// judges each tag (no message, no place), then, when a tag found something, it makes the
// findings of those tags alone, with their places.
class SurfaceUseCheck {
 public:
  SurfaceUseCheck(const SourceText& source, const ShellUse& use)
      : source_(source), use_(use), shells_(use.Shells()) {}

  // Judges a tag (and follows the character it makes speak); true when it finds something.
  bool Judge(std::string_view tag) {
    found_ = false;
    Tag(tag);
    return found_;
  }

  std::size_t Scope() const { return scope_; }

  // Makes the findings of a tag that Judge found something in, spoken by scope, at its place.
  void Make(std::string_view tag, std::size_t scope, std::size_t offset, std::size_t length) {
    making_ = true;
    scope_ = scope;
    offset_ = offset;
    length_ = length;
    Tag(tag);
  }

  std::vector<Finding> Take() {
    if (!findings_.empty()) InFileOrder(findings_);
    return std::move(findings_);
  }

 private:
  void Tag(std::string_view tag) {
    if (tag.size() < 2) return;
    const char name = tag[1];
    if (const std::size_t speaker = SpeakerAfter(tag, scope_); speaker != scope_) {
      scope_ = speaker;
    } else if (name == 's') {
      if (const std::optional<std::string_view> n = SurfaceOfTag(tag)) return Surface(*n);
    } else if (name == 'i') {
      const std::optional<std::string_view> n = Bracketed(tag, 2);
      if (n) return AnimationUse(*n);
      if (tag.size() == 3) return AnimationUse(tag.substr(2));
    } else if (name == '!') {
      if (const std::optional<std::string_view> n = Bracketed(tag, 2)) Command(*n);
    }
  }

  // Whether to make the finding that a tag has: only in the second run; the first only notes it.
  bool Report() {
    found_ = true;
    return making_;
  }

  void Add(RuleId rule, std::string message) {
    findings_.push_back(MakeShellFinding(source_, rule, std::move(message), offset_, length_));
  }

  std::string Who() const {
    return "\\p[" + std::to_string(scope_) + "]" + std::string(CharacterName(scope_));
  }

  // "in the shell", "in any shell" or "in shell \"summer\"" for the shells in lacking.
  std::string WhichShells(const std::vector<const ShellModel*>& lacking) const {
    if (shells_.size() == 1) return "in the shell";
    if (lacking.size() == shells_.size()) return "in any of the ghost's shells";
    std::string names;
    for (const ShellModel* s : lacking) {
      if (!names.empty()) names += ", ";
      // Appended: GCC 12 warns wrongly (-Wrestrict) of "\"" + a temporary string.
      names.append("\"").append(ghost::NameOf(s->folder)).append("\"");
    }
    return (lacking.size() == 1 ? "in shell " : "in shells ") + names;
  }

  bool HasAlias(std::size_t shell, std::string_view name) const {
    const ShellUse::Index& index = use_.IndexOf(shell);
    if (index.names.contains(name)) return true;
    const auto it = index.aliases.find(scope_);
    return it != index.aliases.end() && it->second.contains(name);
  }

  void Surface(std::string_view written) {
    if (written.empty() || Computed(written)) return;
    const std::optional<SurfaceId> id = ghost::ParseId(written);
    if (id && *id < 0) return;  // -1 hides the character
    const auto lacks = [&](std::size_t i) {
      return !(id && shells_[i].surfaces.Contains(*id)) && !HasAlias(i, written);
    };
    bool any = false;
    for (std::size_t i = 0; i < shells_.size() && !any; ++i) any = lacks(i);
    if (!any || !Report()) return;
    std::vector<const ShellModel*> lacking;
    for (std::size_t i = 0; i < shells_.size(); ++i)
      if (lacks(i)) lacking.push_back(&shells_[i]);
    std::string message;
    if (id) {
      message = "surface " + std::to_string(*id) + " is not defined " + WhichShells(lacking) +
                " for " + Who() + "; the baseware shows the default surface instead";
      const std::vector<SurfaceId> near = lacking.front()->surfaces.Nearest(*id, 3);
      if (!near.empty()) message += " (defined near it: " + IdList(near) + ")";
    } else {
      message = source_.Utf8At(offset_, length_) + " names no surface alias " +
                WhichShells(lacking) + " for " + Who() +
                "; add it to the alias block or use a surface ID";
    }
    Add(RuleId::kUnknownSurface, std::move(message));
  }

  void AnimationUse(std::string_view written) {
    if (Computed(written)) return;
    const std::optional<SurfaceId> id = ghost::ParseId(written);
    if (!id || *id < 0) return;
    std::vector<const ShellModel*> lacking;
    for (std::size_t i = 0; i < shells_.size(); ++i)
      if (!use_.IndexOf(i).animations.contains(*id)) lacking.push_back(&shells_[i]);
    if (lacking.empty() || !Report()) return;
    Add(RuleId::kUnknownAnimation, "no surface " + WhichShells(lacking) + " has animation " +
                                       std::to_string(*id) + ", so this plays nothing");
  }

  void Command(std::string_view content) {
    if (Computed(content)) return;
    const std::optional<std::vector<std::string_view>> f = CommandFields(content);
    if (!f || f->empty()) return;
    const std::string command = ghost::FoldedCase((*f)[0]);
    if (command == "anim" && f->size() >= 3) {
      const std::string how = ghost::FoldedCase((*f)[1]);
      if (how == "clear" || how == "pause" || how == "resume" || how == "offset" || how == "stop")
        AnimationUse((*f)[2]);
    } else if (command == "bind" && f->size() >= 3 && !(*f)[1].empty() && !(*f)[2].empty()) {
      Bind((*f)[1], (*f)[2]);
    } else if (command == "change" && f->size() >= 3 && ghost::FoldedCase((*f)[1]) == "shell") {
      ChangeShell((*f)[2]);
    }
  }

  void Bind(std::string_view category, std::string_view part) {
    std::vector<const ShellModel*> lacking;
    for (const ShellModel& s : shells_) {
      const bool named =
          std::any_of(s.bind_groups.begin(), s.bind_groups.end(), [&](const ghost::BindGroup& g) {
            return g.scope == scope_ && g.category == category && g.part == part;
          });
      if (!named) lacking.push_back(&s);
    }
    if (lacking.empty() || !Report()) return;
    Add(RuleId::kUnknownBindPart, "no bind group " + WhichShells(lacking) +
                                      " names this category "
                                      "and part for " +
                                      Who() +
                                      ", so this dresses nothing; see the shell's descript.txt "
                                      "(bindgroupN.name,category,part)");
  }

  void ChangeShell(std::string_view name) {
    if (name.empty()) return;
    for (const ShellModel& s : shells_)
      if (s.name_cp932 == name) return;
    if (!Report()) return;
    std::string names;
    for (const ShellModel& s : shells_) {
      if (!names.empty()) names += ", ";
      names += "\"" + std::string(ghost::NameOf(s.folder)) + "\"";
    }
    Add(RuleId::kUnknownShell,
        "no shell of the ghost has this name in its descript.txt (the shells: " + names + ")");
  }

  const SourceText& source_;
  const ShellUse& use_;
  const std::vector<ShellModel>& shells_;
  std::vector<Finding> findings_;
  std::size_t scope_ = 0;
  std::size_t offset_ = 0, length_ = 0;
  bool making_ = false, found_ = false;
};

// The check over a script's elements, read through bytes(i) and kind(i). The first run judges
// every tag and keeps the ones that find something, with the character speaking there; only
// when there are any are the elements placed in the file, up to the last of them.
template <typename BytesOf, typename KindOf>
std::vector<Finding> SurfaceUseOf(const SourceText& source, std::size_t count, const BytesOf& bytes,
                                  const KindOf& kind, ScanSwitches switches, const ShellUse& use) {
  if (use.Shells().empty()) return {};
  SurfaceUseCheck check(source, use);
  std::vector<std::pair<std::size_t, std::size_t>> found;  // element, scope
  for (std::size_t i = 0; i < count; ++i) {
    if (kind(i) != ElementKind::kTag) continue;
    const std::size_t scope = check.Scope();
    if (check.Judge(bytes(i))) found.emplace_back(i, scope);
  }
  if (found.empty()) return {};
  ElementPlacer placer(source, switches, ElementPlacer::Lines::kNotCounted);
  std::size_t next = 0;
  for (std::size_t i = 0; next < found.size(); ++i) {
    const ElementPlace place = placer.Next(bytes(i), kind(i) == ElementKind::kString);
    if (found[next].first != i) continue;
    check.Make(bytes(i), found[next].second, place.offset, place.length);
    ++next;
  }
  return check.Take();
}

}  // namespace

std::size_t SpeakerAfter(std::string_view tag, std::size_t speaker) {
  if (tag == "\\0" || tag == "\\h") return 0;
  if (tag == "\\1" || tag == "\\u") return 1;
  if (tag.size() < 3 || tag[1] != 'p') return speaker;
  const std::optional<std::string_view> n = Bracketed(tag, 2);
  const std::optional<SurfaceId> id = ghost::ParseId(n ? *n : tag.substr(2));
  return id && *id >= 0 ? static_cast<std::size_t>(*id) : speaker;
}

std::optional<std::string_view> SurfaceOfTag(std::string_view tag) {
  if (tag.size() < 3 || tag[0] != '\\' || tag[1] != 's') return std::nullopt;
  if (const std::optional<std::string_view> n = Bracketed(tag, 2)) return n;
  if (tag.size() == 3) return tag.substr(2);
  return std::nullopt;
}

std::vector<ShellFileFindings> CheckShellDefinitions(ghost::Lookup& files,
                                                     const ghost::ShellModel& shell) {
  return DefinitionCheck(files, shell).Run();
}

std::vector<Finding> CheckSurfaceUse(const SourceText& source, const ScriptElements& elements,
                                     ScanSwitches switches, const ShellUse& shells) {
  return SurfaceUseOf(
      source, elements.size(), [&](std::size_t i) { return elements.Bytes(i); },
      [&](std::size_t i) { return elements.Kind(i); }, switches, shells);
}

std::vector<Finding> CheckSurfaceUse(const SourceText& source, const std::vector<Element>& elements,
                                     ScanSwitches switches, const ShellUse& shells) {
  return SurfaceUseOf(
      source, elements.size(), [&](std::size_t i) -> std::string_view { return elements[i].bytes; },
      [&](std::size_t i) { return elements[i].kind; }, switches, shells);
}

std::vector<Finding> CheckSurfaceUse(const SourceText& source, const ScriptElements& elements,
                                     ScanSwitches switches,
                                     const std::vector<ghost::ShellModel>& shells) {
  if (shells.empty()) return {};
  return CheckSurfaceUse(source, elements, switches, ShellUse(shells));
}

}  // namespace ssp
