/*
 * Gathers what one ghost defines and uses into a GhostReport, and writes that report as plain text
 * or as a JSON object. BuildGhostReport reads the ghost's configuration, then fills the report in
 * two passes, first its dictionaries and then its shells. In the dictionary pass a ScriptsReader
 * takes the definitions, then the scripts one by one, and counts tags, commands and surfaces as it
 * goes. Its Finish must come last: it turns the events, until then held as byte offsets, into
 * paths and lines. The two writers only read the finished report.
 */
#include "ghost_report.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "event_targets.h"
#include "ghost.h"
#include "ghost_events.h"
#include "json_escape.h"
#include "script_source.h"
#include "shell.h"
#include "shell_check.h"
#include "tag_catalog.h"
#include "text_encoding.h"

namespace ssp {

namespace {

using dialects::TextEncoding;

std::string_view EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? "utf-8" : "cp932";
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Text of a script's elements (code page 932) in UTF-8.
std::string Cp932InUtf8(std::string_view cp932) {
  // ASCII bytes are the same in both encodings, so most tags and names skip the decoder.
  if (IsAscii(cp932)) return std::string(cp932);
  std::vector<EncodingProblem> unused;  // a byte that is no character is shown escaped
  return DecodeSource(std::string(cp932), EncodingChoice::kCp932, unused).Utf8At(0, cp932.size());
}

// "0-9, 10, 20-25".
std::string RangesText(const ghost::IdSet& ids, std::size_t& count) {
  std::string out;
  // The count starts over here, so it covers only these ids, whatever the caller's variable held.
  count = 0;
  for (const ghost::IdRange& r : ids.Ranges()) {
    if (!out.empty()) out += ", ";
    out += std::to_string(r.first);
    if (r.last != r.first) out.append("-").append(std::to_string(r.last));
    // Both ends belong to the range: 20-25 adds 25 - 20 + 1 = 6, and a single id adds 1.
    count += static_cast<std::size_t>(r.last - r.first) + 1;
  }
  return out;
}

// The name under which a tag is counted: the catalog's name of its form ("\\s", "\\![raise"
// counts as "\\!"), or for a tag the catalog does not know, its bytes up to its first bracket.
std::string TagNameOf(std::string_view tag) {
  if (const catalog::Form* form = catalog::FormOf(tag, Encoding::kCp932))
    return std::string(form->tag);
  // Without a bracket find gives npos, and min then takes the whole tag.
  return Cp932InUtf8(tag.substr(0, std::min(tag.find('['), tag.size())));
}

// The command word of \![word,...], if tag is one.
std::optional<std::string_view> CommandOf(std::string_view tag) {
  // For \![raise,OnX] the word starts at byte 3 and the comma is at byte 8, so 5 bytes, "raise",
  // are returned. \![] gives an empty word, not nullopt. The result is a view into tag and lives
  // no longer than its bytes.
  if (!tag.starts_with("\\![")) return std::nullopt;
  const std::size_t end = tag.find_first_of(",]", 3);
  return tag.substr(3, (end == std::string_view::npos ? tag.size() : end) - 3);
}

// The lines of one dictionary, found when first asked for: each lookup is a binary search.
class LineStarts {
 public:
  // Keeps only a view: the bytes must stay where they are as long as lines are looked up.
  explicit LineStarts(std::string_view bytes) : bytes_(bytes) {}
  std::size_t LineOf(std::size_t offset) {
    // The first entry is pushed even for an empty dictionary, so an empty list means "not built
    // yet" and the bytes are scanned once at most.
    if (starts_.empty()) {
      starts_.push_back(0);
      for (std::size_t i = 0; i < bytes_.size(); ++i)
        if (bytes_[i] == '\n') starts_.push_back(i + 1);
    }
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                    starts_.begin());
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> starts_;
};

// A path that the tree shows, relative to the tree's root where it is below it: the ghost's
// files are listed as they stand in the ghost.
std::string Relative(const ghost::FileTree& tree, const std::filesystem::path& shown) {
  const std::filesystem::path root = tree.Shown("");
  // A tree that shows no path for its root leaves nothing to be relative to, so the path is
  // written in full.
  if (root.empty()) return shown.generic_string();
  // This compares the paths as text, without touching the disk. With the root /g/a, /g/a/shell/x
  // becomes shell/x, while /g/b/y would become ../b/y and is therefore written in full. An empty
  // result means that no relative path exists.
  const std::filesystem::path relative = shown.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return shown.generic_string();
  return relative.generic_string();
}

void ReadShells(const ghost::FileTree& tree, const ghost::Ghost& ghost, GhostReport& report) {
  // One lookup serves all shells of the ghost.
  ghost::Lookup lookup(tree);
  for (const ghost::Shell& shell : ghost.shells) {
    const ghost::ShellModel model = ghost::ReadShell(lookup, shell);
    GhostReport::Shell& row = report.shells.emplace_back();
    row.folder = Relative(tree, tree.Shown(shell.folder));
    row.name = model.name;
    row.surfaces = RangesText(model.surfaces, row.surface_count);
    // The entry for a scope is made when its first alias is added, so a scope without aliases gets
    // no row in the report.
    for (const auto& [scope, aliases] : model.aliases)
      for (const ghost::Alias& a : aliases) row.aliases[scope].push_back(Cp932InUtf8(a.name));
    for (const ghost::BindGroup& g : model.bind_groups) ++row.bind_groups[g.scope];
  }
}

// What the scripts of the dictionaries use, and the events that they raise and that the
// dictionaries define, which the collector gathers in the same walk over each script's tags.
class ScriptsReader {
 public:
  ScriptsReader(const ghost::FileTree& tree, std::span<const dialects::Dictionary> dictionaries,
                GhostReport& report)
      : tree_(tree), dictionaries_(dictionaries), report_(report), events_(dictionaries) {
    // One LineStarts for each dictionary, in the same order, so that the dictionary number in a
    // place picks the right one. They and the collector look into the caller's dictionaries, which
    // must neither move nor change while this reader is in use.
    for (const dialects::Dictionary& d : dictionaries) lines_.emplace_back(d.bytes);
  }

  void Definitions(std::vector<dialects::Definition> definitions) {
    // The lines are copied before the definitions are moved away. The collector adds one entry for
    // each definition in the same order, so entry i here belongs to events.defined[i] in Finish.
    for (const dialects::Definition& d : definitions) definition_lines_.push_back(d.line);
    events_.Definitions(std::move(definitions));
  }

  void Script(const dialects::Script& script, const ScriptElementsOf& elements_of) {
    // Each script starts with scope 0 speaking; the speaker of the script before does not carry
    // over.
    std::size_t speaker = 0;
    events_.Script(script, elements_of, [&](std::string_view bytes) {
      ++report_.tags[TagNameOf(bytes)];
      // A command is counted in addition to its tag: \![raise,OnX] adds one to \! in tags and one
      // to raise in commands.
      if (const std::optional<std::string_view> command = CommandOf(bytes))
        ++report_.commands[Cp932InUtf8(*command)];
      // The speaker is brought up to date before the surface is counted, so a surface goes to
      // whoever speaks once this tag has been read.
      speaker = SpeakerAfter(bytes, speaker);
      if (const std::optional<std::string_view> surface = SurfaceOfTag(bytes))
        if (!surface->empty() && surface->find('%') == std::string_view::npos &&
            surface->find(dialects::kCp932Placeholder) == std::string_view::npos)
          ++report_.surfaces_used[speaker][Cp932InUtf8(*surface)];
    });
  }

  void Finish() {
    // This empties the collector, so Finish may run only once, after the last script.
    GhostEvents events = events_.Take();
    std::vector<std::string> defined;  // sorted
    for (std::size_t i = 0; i < events.defined.size(); ++i) {
      GhostEvents::Defined& d = events.defined[i];
      // The name is copied for the search below before the next statement moves it into the
      // report. The report keeps the definitions in file order; only this copy is sorted.
      defined.push_back(d.name);
      report_.defined.push_back(
          {std::move(d.name), {Shown(d.name_at.dictionary), definition_lines_[i]}});
    }
    std::sort(defined.begin(), defined.end());
    // Grouping by name gives one row for each event raised, sorted by name, with its places in
    // script order.
    std::map<std::string, std::vector<ReportPlace>> raised;
    for (GhostEvents::Raised& r : events.raised) raised[std::move(r.name)].push_back(PlaceOf(r.at));
    for (auto& [name, at] : raised) {
      // Names are compared byte for byte, so a raise that differs from the definition only in case
      // counts as not defined.
      const bool is_defined = std::binary_search(defined.begin(), defined.end(), name);
      report_.raised.push_back({name, is_defined, std::move(at)});
    }
  }

 private:
  std::string Shown(std::size_t dictionary) const {
    return Relative(tree_, dictionaries_[dictionary].path);
  }
  ReportPlace PlaceOf(const DictionaryPlace& at) {
    // The line is that of the tag's first byte. The lookup may build the line index, which is why
    // this method is not const.
    return {Shown(at.dictionary), lines_[at.dictionary].LineOf(at.offset)};
  }

  const ghost::FileTree& tree_;
  std::span<const dialects::Dictionary> dictionaries_;
  GhostReport& report_;
  std::vector<LineStarts> lines_;
  GhostEventCollector events_;
  std::vector<std::size_t> definition_lines_;  // as the dialect placed them
};

void ReadDictionaries(const ghost::FileTree& tree, const ghost::Ghost& ghost,
                      const ScriptElementsOf& elements_of, GhostReport& report) {
  const dialects::Dialect* dialect = dialects::DialectNamed(ghost.dialect);
  // Without a known set of dictionaries or a reader for the dialect, nothing is added: no
  // dictionary rows, no events and no counts.
  if (!ghost.dictionaries || dialect == nullptr) return;
  std::vector<dialects::Dictionary> dictionaries;
  // The dialect's paths are the ones the tree shows, which it reads as they are.
  for (const dialects::GhostFile& f : ghost.dictionaries->loaded) {
    const std::string path = f.path.string();
    report.dictionaries.push_back(
        {Relative(tree, f.path), std::string(EncodingName(f.encoding)), true});
    std::optional<std::string> bytes = tree.Read(path);
    if (!bytes) {
      // A file that cannot be read keeps its row in the report but is not handed to the dialect.
      // Positions in dictionaries and in report.dictionaries can therefore differ, and the numbers
      // in scripts and definitions refer to the former.
      report.problems.push_back(report.dictionaries.back().path + " cannot be read");
      continue;
    }
    dictionaries.push_back({path, std::move(*bytes), f.encoding});
  }
  for (const std::filesystem::path& p : ghost.dictionaries->not_loaded)
    report.dictionaries.push_back({Relative(tree, p), "", false});
  report.problems.insert(report.problems.end(), ghost.dictionaries->problems.begin(),
                         ghost.dictionaries->problems.end());
  dialects::Reading reading = dialect->Read(dictionaries);
  // The reader is made only once dictionaries is complete, since it keeps views of their bytes,
  // which a growing vector could move.
  ScriptsReader reader(tree, dictionaries, report);
  reader.Definitions(std::move(reading.definitions));
  for (const dialects::Script& script : reading.scripts) reader.Script(script, elements_of);
  reader.Finish();
}

std::string CharacterName(std::size_t scope) {
  if (scope == 0) return "sakura (\\0)";
  if (scope == 1) return "kero (\\1)";
  return "\\p[" + std::to_string(scope) + "]";
}

std::string Counts(const std::map<std::string, std::size_t>& counts) {
  std::vector<std::pair<std::string, std::size_t>> rows(counts.begin(), counts.end());
  // The rows arrive in name order and the stable sort keeps it among equal counts: a 1, b 3, c 3
  // becomes "b x3, c x3, a x1".
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  for (const auto& [name, count] : rows) {
    if (!out.empty()) out += ", ";
    out.append(name).append(" x").append(std::to_string(count));
  }
  return out;
}

std::string Places(const std::vector<ReportPlace>& at) {
  std::string out;
  // Two raises of the same event on one line give the same place twice.
  for (const ReportPlace& p : at) {
    if (!out.empty()) out += ", ";
    out += p.path + ":" + std::to_string(p.line);
  }
  return out;
}

// Writes no comma; the caller puts one between fields.
void JsonField(std::string& out, std::string_view name, std::string_view value) {
  AppendJsonString(out, name);
  out += ':';
  AppendJsonString(out, value);
}

// The order is that of the map, by name, unlike Counts, which puts the largest count first.
void JsonCounts(std::string& out, const std::map<std::string, std::size_t>& counts) {
  out += '{';
  bool first = true;
  for (const auto& [name, count] : counts) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, name);
    out += ':' + std::to_string(count);
  }
  out += '}';
}

void JsonPlaces(std::string& out, const std::vector<ReportPlace>& at) {
  out += '[';
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (i != 0) out += ',';
    out += '{';
    JsonField(out, "path", at[i].path);
    out += ",\"line\":" + std::to_string(at[i].line) + '}';
  }
  out += ']';
}

}  // namespace

GhostReport BuildGhostReport(const ghost::FileTree& tree, std::string_view folder,
                             const ScriptElementsOf& elements_of) {
  ghost::Ghost ghost = ghost::ReadGhost(tree, folder);
  // A folder "ghost" that holds master/ is taken for the ghost it is part of.
  if (ghost.shiori == ghost::Shiori::kUnknown && ghost.descript_path.empty()) {
    // This second read is tried only when the first found neither a SHIORI nor a descript file, so
    // a folder that is a ghost by itself is never replaced by its master folder.
    const std::string master = ghost::Joined(folder, "master");
    if (tree.KindOf(master) == ghost::EntryKind::kFolder) ghost = ghost::ReadGhost(tree, master);
  }
  GhostReport report;
  // This stays the folder asked for, even when its master folder was the one read.
  report.folder = tree.Shown(folder).generic_string();
  report.name = ghost.name;
  report.sakura_name = ghost.sakura_name;
  report.kero_name = ghost.kero_name;
  report.shiori = ghost.shiori_file;
  report.dialect = std::string(ghost.dialect);
  report.dictionaries_note = ghost.dictionaries_note;
  // This assignment has to precede ReadDictionaries, which appends its own problems to the list.
  report.problems = ghost.warnings;
  ReadDictionaries(tree, ghost, elements_of, report);
  ReadShells(tree, ghost, report);
  return report;
}

std::string GhostReportText(const GhostReport& r) {
  std::string out = "ghost " + r.folder + "\n";
  // Empty values are left out. SHIORI and dialect get a substitute text below, so their lines
  // always appear.
  const auto line = [&](std::string_view label, std::string_view value) {
    if (!value.empty()) out.append("  ").append(label).append(": ").append(value) += '\n';
  };
  line("name", r.name);
  line("sakura", r.sakura_name);
  line("kero", r.kero_name);
  line("SHIORI", r.shiori.empty() ? "(none named)" : r.shiori);
  line("dialect", r.dialect.empty() ? "(unknown: no reader of its dictionaries)" : r.dialect);
  out += "\ndictionaries (" + std::to_string(r.dictionaries.size()) + ")\n";
  // The note stands in for the list, so it is shown only when there are no rows.
  if (r.dictionaries.empty() && !r.dictionaries_note.empty())
    out += "  " + r.dictionaries_note + "\n";
  for (const GhostReport::Dictionary& d : r.dictionaries)
    out += "  " + d.path + "  " + (d.loaded ? d.encoding : std::string("not loaded")) + "\n";
  for (const std::string& p : r.problems) out += "  problem: " + p + "\n";
  out += "\nshells (" + std::to_string(r.shells.size()) + ")\n";
  for (const GhostReport::Shell& s : r.shells) {
    out += "  " + s.folder + (s.name.empty() ? "" : "  \"" + s.name + "\"") + "\n";
    out += "    surfaces (" + std::to_string(s.surface_count) + "): " + s.surfaces + "\n";
    for (const auto& [scope, names] : s.aliases) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      out += "    aliases of " + CharacterName(scope) + ": " + list + "\n";
    }
    for (const auto& [scope, count] : s.bind_groups)
      out += "    bind groups of " + CharacterName(scope) + ": " + std::to_string(count) + "\n";
  }
  out += "\nsurfaces used\n";
  if (r.surfaces_used.empty()) out += "  (none)\n";
  for (const auto& [scope, used] : r.surfaces_used)
    out += "  " + CharacterName(scope) + ": " + Counts(used) + "\n";
  std::size_t undefined = 0;
  // Each row is one event name, so this counts names without a definition, not the tags that raise
  // them. It is done ahead of the rows because their heading shows the number.
  for (const GhostReport::Raised& e : r.raised) undefined += !e.defined;
  out += "\nevents defined (" + std::to_string(r.defined.size()) + ")\n";
  for (const GhostReport::Event& e : r.defined)
    out += "  " + e.name + "  " + e.at.path + ":" + std::to_string(e.at.line) + "\n";
  out += "\nevents raised (" + std::to_string(r.raised.size()) + ", " + std::to_string(undefined) +
         " not defined)\n";
  for (const GhostReport::Raised& e : r.raised)
    out += "  " + e.name + (e.defined ? "" : "  NOT DEFINED") + "  " + Places(e.at) + "\n";
  out += "\ntags used\n  " + (r.tags.empty() ? std::string("(none)") : Counts(r.tags)) + "\n";
  out += "\ncommands used (\\![...])\n  " +
         (r.commands.empty() ? std::string("(none)") : Counts(r.commands)) + "\n";
  return out;
}

// The object is put together by hand: each list or map writes its comma before every element but
// the first. Unlike the text, it carries neither the note on dictionaries nor the number of
// undefined events.
std::string GhostReportJson(const GhostReport& r) {
  std::string out = "{";
  JsonField(out, "folder", r.folder);
  out += ',';
  JsonField(out, "name", r.name);
  out += ',';
  JsonField(out, "sakura", r.sakura_name);
  out += ',';
  JsonField(out, "kero", r.kero_name);
  out += ',';
  JsonField(out, "shiori", r.shiori);
  out += ',';
  JsonField(out, "dialect", r.dialect);
  out += ",\"dictionaries\":[";
  for (std::size_t i = 0; i < r.dictionaries.size(); ++i) {
    const GhostReport::Dictionary& d = r.dictionaries[i];
    out += i == 0 ? "{" : ",{";
    JsonField(out, "path", d.path);
    out += ',';
    // Empty for a dictionary that is not loaded; the flag after it tells the two cases apart.
    JsonField(out, "encoding", d.encoding);
    out += std::string(",\"loaded\":") + (d.loaded ? "true" : "false") + '}';
  }
  out += "],\"problems\":[";
  for (std::size_t i = 0; i < r.problems.size(); ++i) {
    if (i != 0) out += ',';
    AppendJsonString(out, r.problems[i]);
  }
  out += "],\"shells\":[";
  for (std::size_t i = 0; i < r.shells.size(); ++i) {
    const GhostReport::Shell& s = r.shells[i];
    out += i == 0 ? "{" : ",{";
    JsonField(out, "folder", s.folder);
    out += ',';
    JsonField(out, "name", s.name);
    out += ',';
    JsonField(out, "surfaces", s.surfaces);
    out += ",\"surface_count\":" + std::to_string(s.surface_count) + ",\"aliases\":{";
    bool first = true;
    for (const auto& [scope, names] : s.aliases) {
      // Scopes are numbers, but a JSON key must be a string, so they are put in quotes; digits
      // need no escaping.
      out += first ? "\"" : ",\"";
      first = false;
      out += std::to_string(scope) + "\":[";
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (k != 0) out += ',';
        AppendJsonString(out, names[k]);
      }
      out += ']';
    }
    out += "},\"bind_groups\":{";
    // The flag is used again for the second map and must be reset, or its first key would follow a
    // stray comma.
    first = true;
    for (const auto& [scope, count] : s.bind_groups) {
      out += (first ? "\"" : ",\"") + std::to_string(scope) + "\":" + std::to_string(count);
      first = false;
    }
    out += "}}";
  }
  out += "],\"surfaces_used\":{";
  bool first = true;
  for (const auto& [scope, used] : r.surfaces_used) {
    out += (first ? "\"" : ",\"") + std::to_string(scope) + "\":";
    first = false;
    JsonCounts(out, used);
  }
  out += "},\"events_defined\":[";
  for (std::size_t i = 0; i < r.defined.size(); ++i) {
    out += i == 0 ? "{" : ",{";
    JsonField(out, "name", r.defined[i].name);
    out += ',';
    JsonField(out, "path", r.defined[i].at.path);
    out += ",\"line\":" + std::to_string(r.defined[i].at.line) + '}';
  }
  out += "],\"events_raised\":[";
  for (std::size_t i = 0; i < r.raised.size(); ++i) {
    out += i == 0 ? "{" : ",{";
    JsonField(out, "name", r.raised[i].name);
    out += std::string(",\"defined\":") + (r.raised[i].defined ? "true" : "false") + ",\"at\":";
    JsonPlaces(out, r.raised[i].at);
    out += '}';
  }
  out += "],\"tags\":";
  JsonCounts(out, r.tags);
  out += ",\"commands\":";
  JsonCounts(out, r.commands);
  out += "}\n";
  return out;
}

}  // namespace ssp
