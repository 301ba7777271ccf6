#include "check_session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include "event_targets.h"
#include "fixes.h"
#include "machine_forms.h"

namespace ssp {

namespace {

std::string ReadRegularFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw std::runtime_error("cannot read " + path + ": " + std::strerror(EISDIR));
  // A device may never end.
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error("cannot read " + path + ": not a regular file");
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

std::string FileVersion(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  return std::to_string(size) + ":" +
         std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

// The code page the baseware gets a document's script in: the one chosen, else the one that
// ssparse.toml's encoding says the file is in (the editor holds the text as Unicode).
ScriptCodePage DocumentCodePage(ScriptCodePage chosen, const FileSettings& settings) {
  return chosen == ScriptCodePage::kSameAsFile ? ScriptCodePageOf(settings.encoding) : chosen;
}

// One file of a job: the dictionary it is among the job's (0 for a plain script), its report,
// where it is and how it is checked.
struct Member {
  std::size_t dictionary;
  const ScriptFile* file;
  const FileSetup* setup;
  FileReport* report;
};

// The bytes of each dictionary of a job, and a check of all of them.
struct JobFiles {
  std::function<std::string_view(std::size_t k)> bytes_of;
  std::function<void(std::size_t k, std::string fixed)> replace;
  std::function<std::vector<FileCheck>()> check;
};

// The findings of each member's dictionary at its levels (members of one dictionary are one
// file, so at the same levels).
void ApplyLevels(std::span<const Member> members, std::vector<FileCheck>& checks) {
  std::vector<bool> done(checks.size());
  for (const Member& m : members) {
    if (done[m.dictionary]) continue;
    done[m.dictionary] = true;
    checks[m.dictionary].findings = m.setup->levels.Apply(std::move(checks[m.dictionary].findings));
  }
}

// The pass that checks the events scripts raise against what the ghost's dictionaries define,
// with the events that setup's ssparse.toml says are answered elsewhere; none while the rule is
// off.
GhostPassOf EventTargetsPassFor(const FileSetup& setup) {
  if (!setup.levels.Of(RuleId::kUnknownEvent)) return {};
  std::vector<std::string> handled;
  if (setup.file.config != nullptr) handled = setup.file.config->handled_events;
  return [handled](std::span<const dialects::Dictionary> dictionaries,
                   std::vector<dialects::Definition> definitions) {
    return EventTargetsPass(std::move(definitions), dictionaries, handled);
  };
}

}  // namespace

CheckIo DiskIo() {
  return {.read = ReadRegularFile,
          .write = WriteThroughRename,
          .open_text = [](const std::filesystem::path&) -> std::optional<std::string_view> {
            return std::nullopt;
          },
          .version = FileVersion,
          .load_config = nullptr,
          .ghost_tree = nullptr};
}

// Files checked together: a plain script alone; or dictionaries read by a dialect, which are
// the loaded files of a ghost (read together in its order, the ghost's own definitions seen by
// each) or one dictionary in no ghost. files pairs the checked files with their dictionaries.
struct CheckSession::Job {
  const dialects::Dialect* dialect = nullptr;  // null: a plain script
  const FoundGhost* ghost = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> files;  // file index, dictionary index
  const GhostShells* shells = nullptr;  // of the ghost folder that its files are in
};

CheckSession::CheckSession(SessionOptions options, CheckIo io, ParseScript parse)
    : options_(std::move(options)),
      io_(std::move(io)),
      parse_(std::move(parse)),
      ghosts_(io_.ghost_tree) {
  const CheckIo disk = DiskIo();
  if (!io_.read) io_.read = disk.read;
  if (!io_.write) io_.write = disk.write;
  if (!io_.open_text) io_.open_text = disk.open_text;
  if (!io_.version) io_.version = disk.version;
  shells_ = NewShellFinder();
}

void CheckSession::ReloadSettings(SessionOptions options) {
  options_ = std::move(options);
  configs_ = ConfigFinder();
  given_config_.reset();
  pattern_files_.clear();
  pattern_cp932_.clear();
  sets_.clear();
  events_.clear();  // parsed under the sets let go
}

bool CheckSession::ForgetDictionary(const std::filesystem::path& path) {
  bool kept = false;
  for (auto& [master, known] : kept_) kept = known.erase(path) != 0 || kept;
  return kept;
}

// The configuration of a file: the one given, none, else the nearest ssparse.toml above it
// (above the name standard input stands for, or the working folder, for standard input).
const ConfigFile* CheckSession::ConfigFor(const std::string& path) {
  if (!io_.load_config) return nullptr;
  switch (options_.configs) {
    case SessionOptions::Configs::kNone:
      return nullptr;
    case SessionOptions::Configs::kGiven:
      if (!given_config_) given_config_ = io_.load_config(options_.config_file);
      return &*given_config_;
    case SessionOptions::Configs::kNearest:
      break;
  }
  if (path != "-") return configs_.For(path, io_.load_config);
  return configs_.For(options_.stdin_name.empty() ? std::string("stdin") : options_.stdin_name,
                      io_.load_config);
}

std::vector<ScriptFile> CheckSession::CollectFiles(const std::vector<std::string>& paths,
                                                   std::vector<std::string>& problems,
                                                   WalkSkips* skips) {
  std::vector<ScriptFile> files = CollectScripts(
      paths, problems,
      [&](const std::string& path, const std::string& relative) {
        return WalkKeeps(ConfigFor(path), options_.choices, path, relative);
      },
      skips);
  for (ScriptFile& file : files)
    if (file.path == "-" && !options_.stdin_name.empty()) file.name = options_.stdin_name;
  return files;
}

FileSetup CheckSession::SetupFor(const std::string& path, std::string* config_error) {
  const ConfigFile* config = nullptr;
  if (path.empty()) {
    // A text in no file: no ssparse.toml.
  } else if (config_error == nullptr) {
    config = ConfigFor(path);
  } else {
    try {
      config = ConfigFor(path);
    } catch (const ConfigError& e) {
      *config_error = e.what();
    }
  }
  const CommandLineChoices& choices = options_.choices;
  FileSetup setup{SettingsFor(config, choices), RuleLevels(config, choices.rules, choices.quiet)};
  setup.parse = &ParseSetupFor(setup.file, setup.levels);
  return setup;
}

// The parse of each distinct choice of pattern files, made once: the files' lines in order,
// the built-in set for an empty name.
const ParseSetup& CheckSession::ParseSetupFor(const FileSettings& settings,
                                              const RuleLevels& levels) {
  for (const auto& [files, setup] : sets_)
    if (files == settings.patterns) return setup;
  ParseSetup setup;
  setup.leave_escape = options_.switches.leave_escape;
  setup.escape_invalid_meta = options_.switches.escape_invalid_meta;
  setup.tags = PatternSetText(
      settings.patterns.tags, options_.builtin_tags,
      [&](const std::string& name) { return PatternText(name, true, settings, levels); });
  setup.metas = PatternSetText(
      settings.patterns.metas, options_.builtin_metas,
      [&](const std::string& name) { return PatternText(name, false, settings, levels); });
  return sets_.emplace_back(settings.patterns, std::move(setup)).second;
}

// A pattern file's code page 932 text, read in the encoding of the settings that name it first
// and checked at their levels; the built-in set where it cannot be read.
std::string_view CheckSession::PatternText(const std::string& name, bool tags,
                                           const FileSettings& settings, const RuleLevels& levels) {
  if (const auto known = pattern_cp932_.find(name); known != pattern_cp932_.end())
    return known->second;
  std::string& cp932 = pattern_cp932_[name];
  CheckedPatternFile& checked = pattern_files_.emplace_back();
  checked.name = name;
  checked.tags = tags;
  checked.column_unit = settings.column_unit;
  try {
    std::string bytes = io_.read(name);
    std::vector<EncodingProblem> unused;  // a pattern file's own are not findings
    checked.source = options_.strict_pattern_text
                         ? DecodeSource(std::move(bytes), settings.encoding, name)
                         : DecodeSource(std::move(bytes), settings.encoding, unused);
  } catch (const std::runtime_error& e) {  // unreadable, or a character without a form
    checked.problem = e.what();
    cp932 = tags ? options_.builtin_tags : options_.builtin_metas;
    return cp932;
  }
  checked.findings = levels.Apply(CheckPatternFile(*checked.source, tags, levels.On()));
  checked.faulty = std::any_of(checked.findings.begin(), checked.findings.end(),
                               [](const Finding& f) { return f.rule == RuleId::kPatternSyntax; });
  cp932 = std::string(checked.source->Cp932());
  return cp932;
}

ElementsOf CheckSession::ElementsUnder(const ParseSetup& setup) const {
  return [this, &setup](std::string_view cp932) { return parse_(cp932, setup).ToElements(); };
}

ColumnUnit CheckSession::ColumnUnitOf(const FileSettings& settings) const {
  return options_.column_unit.value_or(settings.column_unit);
}

namespace {

// Makes the diff of each member's safe edits (with diff) and writes them (with fix); when a file
// was written, checks the job again, so that what is left is what the fixed files hold. A file
// that cannot be written stays as it was, with its findings.
void FixThenCheckAgain(const SessionOptions& options, const CheckIo& io,
                       std::span<const Member> members, const JobFiles& job,
                       std::vector<FileCheck>& checks) {
  if (!options.fix && !options.diff) return;
  bool rewritten = false;
  for (const Member& m : members) {
    const std::size_t k = m.dictionary;
    const std::vector<Edit> edits = SafeEdits(checks[k].findings);
    if (options.diff)
      m.report->diff =
          UnifiedDiff(m.file->name, job.bytes_of(k), edits,
                      options.diff_text ? options.diff_text(checks[k].source.encoding) : nullptr);
    // A diff is a dry run, whatever else is asked.
    if (!options.fix || options.diff || edits.empty()) continue;
    std::string fixed = ApplyEdits(job.bytes_of(k), edits);
    try {
      io.write(m.file->path, fixed);
    } catch (const std::runtime_error& e) {
      m.report->problems.push_back({CheckProblem::Kind::kNotWritten, e.what()});
      continue;
    }
    job.replace(k, std::move(fixed));
    m.report->fixed = edits.size();
    rewritten = true;
  }
  if (!rewritten) return;
  checks = job.check();
  ApplyLevels(members, checks);
}

// Hands each member its dictionary's source and findings; a dictionary that two members are
// (one file named twice) is copied for all but the last.
void TakeResults(std::span<const Member> members, std::vector<FileCheck>& checks) {
  for (std::size_t m = 0; m < members.size(); ++m) {
    const std::size_t k = members[m].dictionary;
    const bool again =
        std::any_of(members.begin() + static_cast<std::ptrdiff_t>(m) + 1, members.end(),
                    [k](const Member& later) { return later.dictionary == k; });
    FileReport& report = *members[m].report;
    if (again) {
      report.findings = checks[k].findings;
      report.source.emplace(checks[k].source);
    } else {
      report.findings = std::move(checks[k].findings);
      report.source.emplace(std::move(checks[k].source));
    }
  }
}

}  // namespace

void CheckSession::CheckPlain(const ScriptFile& file, const FileSetup& setup,
                              const GhostShells* shells, FileReport& report) const {
  std::string bytes;
  try {
    bytes = io_.read(file.path);
  } catch (const std::runtime_error& e) {
    report.problems.push_back({CheckProblem::Kind::kUnreadable, e.what()});
    report.unreadable = 1;
    return;
  }
  if (file.found_in_folder && LooksBinary(bytes)) {
    report.binary_skipped = true;
    return;
  }
  const CheckSettings settings{setup.file.encoding, options_.script_code_page, options_.switches,
                               setup.levels.On(),
                               ShellScriptCheck(shells, setup.levels, options_.switches)};
  const ScriptElementsOf elements_of = [&](std::string_view cp932) {
    return parse_(cp932, *setup.parse);
  };
  const Member member{0, &file, &setup, &report};
  try {
    std::vector<FileCheck> checks;
    checks.push_back(CheckFileBytes(std::move(bytes), settings, elements_of));
    ApplyLevels({&member, 1}, checks);
    std::string fixed;
    const JobFiles job{
        .bytes_of = [&](std::size_t) -> std::string_view { return checks[0].source.file; },
        .replace = [&](std::size_t, std::string written) { fixed = std::move(written); },
        .check =
            [&] {
              std::vector<FileCheck> again;
              again.push_back(CheckFileBytes(std::move(fixed), settings, elements_of));
              return again;
            }};
    FixThenCheckAgain(options_, io_, {&member, 1}, job, checks);
    report.column_unit = ColumnUnitOf(setup.file);
    TakeResults({&member, 1}, checks);
  } catch (const ParseFailure& e) {
    report.problems.push_back({CheckProblem::Kind::kParseFailed, e.what()});
  }
}

// What each file is read as: its settings' dialect, where "auto" takes it from the ghost whose
// configuration loads it and reads any file in no ghost as one script. A file of a ghost that
// the configuration does not load is not checked (but for a named one under a chosen dialect):
// reports marks a dictionary among them, or a file named on the command line, as not loaded.
// A file that a walk found under a name that holds no script is checked only where a ghost loads
// it. A ghost that no job reads (its configuration loads nothing of what was named) still has
// its problems said, on the first of its files.
std::vector<CheckSession::Job> CheckSession::Plan(const std::vector<ScriptFile>& files,
                                                  const std::vector<FileSetup>& setups,
                                                  Reports& reports) {
  std::vector<Job> jobs;
  std::map<const FoundGhost*, std::size_t> job_of_ghost;
  std::map<const FoundGhost*, std::size_t> first_file_of_ghost;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ReportShellDefinition(i, files[i], setups[i], reports)) continue;
    if (files[i].shell_definition) {
      reports[i].not_script = true;  // a shell that its ghost does not read
      continue;
    }
    const std::string& choice = setups[i].file.dialect;
    if (choice == "plain") {
      if (files[i].named_as_no_script)
        reports[i].not_script = true;
      else
        jobs.push_back({nullptr, nullptr, {{i, 0}}});
      continue;
    }
    const dialects::Dialect* chosen = choice == "auto" ? nullptr : dialects::DialectNamed(choice);
    // Standard input is a ghost's file only under the name it stands for.
    const bool from_stdin = files[i].path == "-";
    GhostFinder::Place place;
    if (!from_stdin || !options_.stdin_name.empty())
      place = ghosts_.For(from_stdin ? options_.stdin_name : files[i].path);
    if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
    // Files of a ghost that no job reads (first_file_of_ghost): one of them says the ghost's
    // problems where the ghost has no job.
    if (files[i].named_as_no_script && !place.loaded) {
      reports[i].not_script = true;
      if (place.ghost != nullptr) first_file_of_ghost.emplace(place.ghost, i);
      // A file named under a dialect chosen for it is checked even where its ghost does not load
      // it, on its own.
    } else if (place.ghost == nullptr ||
               (!place.loaded && chosen != nullptr && !files[i].found_in_folder)) {
      jobs.push_back({chosen, nullptr, {{i, 0}}});
    } else if (!place.loaded) {
      reports[i].not_loaded = place.dictionary || !files[i].found_in_folder;
      first_file_of_ghost.emplace(place.ghost, i);
    } else {
      const auto [it, fresh] = job_of_ghost.emplace(place.ghost, jobs.size());
      if (fresh) jobs.push_back({place.ghost->dialect, place.ghost, {}});
      jobs[it->second].files.emplace_back(i, *place.loaded);
    }
  }
  for (const auto& [ghost, i] : first_file_of_ghost) {
    if (job_of_ghost.contains(ghost)) continue;
    FileReport& report = reports[i];
    for (const std::string& problem : ghost->files.problems) {
      report.problems.push_back({CheckProblem::Kind::kUnreadable, problem});
      ++report.unreadable;
    }
    for (const std::string& warning : ghost->files.warnings)
      report.problems.push_back({CheckProblem::Kind::kWarning, warning});
  }
  return jobs;
}

// Reads the dictionaries of a job and checks them together; each checked file gets its
// dictionary's findings at its own levels, fixed and placed as a plain script's are. The
// engine reads every script under the first file's pattern files.
void CheckSession::CheckGhostJob(const Job& job, const std::vector<ScriptFile>& files,
                                 const std::vector<FileSetup>& setups, Reports& reports) const {
  const std::size_t first_file = job.files.front().first;
  FileReport& first = reports[first_file];
  const auto unreadable = [](FileReport& report, std::string message) {
    report.problems.push_back({CheckProblem::Kind::kUnreadable, std::move(message)});
    ++report.unreadable;
  };
  std::vector<dialects::Dictionary> dictionaries;
  if (job.ghost != nullptr) {
    for (const std::string& problem : job.ghost->files.problems) unreadable(first, problem);
    for (const std::string& warning : job.ghost->files.warnings)
      first.problems.push_back({CheckProblem::Kind::kWarning, warning});
    for (const dialects::GhostFile& f : job.ghost->files.loaded)
      dictionaries.push_back({f.path.string(), "", f.encoding});
  } else {
    dictionaries.push_back({files[first_file].path, "", {}});
  }
  std::vector<bool> read(dictionaries.size());
  std::vector<Member> members;
  for (const auto& [i, k] : job.files) {
    try {
      dictionaries[k].bytes = io_.read(files[i].path);
      read[k] = true;
      members.push_back({k, &files[i], &setups[i], &reports[i]});
    } catch (const std::runtime_error& e) {
      unreadable(reports[i], e.what());
    }
  }
  // The dictionaries that are only read for what they define.
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    if (read[k]) continue;
    try {
      dictionaries[k].bytes = io_.read(dictionaries[k].path);
    } catch (const std::runtime_error& e) {
      unreadable(first, e.what());
    }
  }
  if (job.ghost == nullptr) {
    // A folder walk skips binary files, as it does under plain; a ghost's are loaded, so read.
    if (files[first_file].found_in_folder && LooksBinary(dictionaries[0].bytes)) {
      first.binary_skipped = true;
      return;
    }
    const EncodingChoice choice = setups[first_file].file.encoding;
    const bool utf8 = choice == EncodingChoice::kAuto
                          ? DetectEncoding(dictionaries[0].bytes) == Encoding::kUtf8
                          : choice == EncodingChoice::kUtf8;
    dictionaries[0].encoding =
        utf8 ? dialects::TextEncoding::kUtf8 : dialects::TextEncoding::kCp932;
  }
  // The dictionaries are read together: a rule is checked when one of them has it on.
  RuleSet on = RuleSet::None();
  for (const Member& m : members) on = on | m.setup->levels.On();
  const CheckSettings settings{
      EncodingChoice::kAuto, options_.script_code_page, options_.switches, on,
      ShellScriptCheck(job.shells, setups[first_file].levels, options_.switches)};
  const ElementsOf elements_of = ElementsUnder(*setups[first_file].parse);
  const GhostPassOf events =
      job.ghost != nullptr ? EventTargetsPassFor(setups[first_file]) : nullptr;
  const JobFiles each{
      .bytes_of = [&](std::size_t k) -> std::string_view { return dictionaries[k].bytes; },
      .replace = [&](std::size_t k,
                     std::string fixed) { dictionaries[k].bytes = std::move(fixed); },
      .check =
          [&] {
            return CheckDictionaries(*job.dialect, dictionaries, settings, elements_of,
                                     std::nullopt, {}, events);
          }};
  try {
    std::vector<FileCheck> checks = each.check();
    ApplyLevels(members, checks);
    FixThenCheckAgain(options_, io_, members, each, checks);
    for (const Member& m : members) m.report->column_unit = ColumnUnitOf(m.setup->file);
    TakeResults(members, checks);
  } catch (const ParseFailure& e) {
    first.problems.push_back({CheckProblem::Kind::kParseFailed, e.what()});
  }
}

namespace {

// Hands the files' reports on in the files' order, each as soon as every file before it is
// done, and then lets it go. Jobs hand their reports in from any thread.
class InOrderReports {
 public:
  using Reports = std::map<std::size_t, FileReport>;

  // awaited marks the files that a job will hand in; ready holds the reports known already.
  InOrderReports(std::vector<bool> awaited, Reports ready, const CheckSession::TakeReport& take)
      : awaited_(std::move(awaited)), ready_(std::move(ready)), take_(take) {
    TakeReady();
  }

  // The reports of a job's files (a file without one has an empty report), then every report
  // that is now next.
  void Hand(const std::vector<std::size_t>& job_files, Reports reports) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::size_t i : job_files) awaited_[i] = false;
    ready_.merge(reports);
    TakeReady();
  }

 private:
  void TakeReady() {
    for (; next_ < awaited_.size(); ++next_) {
      const auto it = ready_.find(next_);
      if (it != ready_.end()) {
        take_(next_, it->second);
        ready_.erase(it);
      } else if (awaited_[next_]) {
        break;
      } else {
        take_(next_, FileReport{});
      }
    }
  }

  std::mutex mutex_;
  std::vector<bool> awaited_;
  Reports ready_;
  std::size_t next_ = 0;
  const CheckSession::TakeReport& take_;
};

}  // namespace

void CheckSession::CheckFiles(const std::vector<ScriptFile>& files,
                              const std::vector<FileSetup>& setups, const TakeReport& take) {
  Reports not_checked;
  std::vector<Job> jobs = Plan(files, setups, not_checked);
  AttachShells(jobs, files);
  std::vector<bool> awaited(files.size());
  for (const Job& job : jobs)
    for (const auto& [i, k] : job.files) awaited[i] = true;
  InOrderReports in_order(std::move(awaited), std::move(not_checked), take);
  // options.jobs threads take the next job each.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const Job& job = jobs[j];
      Reports reports;
      if (job.dialect == nullptr) {
        const std::size_t i = job.files.front().first;
        CheckPlain(files[i], setups[i], job.shells, reports[i]);
      } else {
        CheckGhostJob(job, files, setups, reports);
      }
      std::vector<std::size_t> job_files;
      for (const auto& [i, k] : job.files) job_files.push_back(i);
      in_order.Hand(job_files, std::move(reports));
    }
  };
  std::vector<std::thread> workers;
  for (unsigned j = 1; j < std::min<std::size_t>(std::max(1u, options_.jobs), jobs.size()); ++j)
    workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
}

std::vector<FileReport> CheckSession::CheckFiles(const std::vector<ScriptFile>& files,
                                                 const std::vector<FileSetup>& setups) {
  std::vector<FileReport> reports(files.size());
  CheckFiles(files, setups, [&](std::size_t i, const FileReport& report) { reports[i] = report; });
  return reports;
}

// A ghost's dictionary as UTF-8: an open document's text, else its file's as last read, read
// again when its version differs.
std::optional<std::string_view> CheckSession::DictionaryText(const std::filesystem::path& master,
                                                             const dialects::GhostFile& file) {
  if (const std::optional<std::string_view> open = io_.open_text(file.path)) return open;
  // Versioned before it is read: a change while it is read shows at the next use.
  std::string version = io_.version(file.path.string());
  const auto [at, first_use] = kept_[master].try_emplace(file.path);
  KeptDictionary& kept = at->second;
  if (first_use || kept.version != version || kept.encoding != file.encoding) {
    kept = {std::move(version), file.encoding, std::nullopt};
    try {
      std::string bytes = io_.read(file.path.string());
      if (file.encoding == dialects::TextEncoding::kCp932) {
        std::vector<EncodingProblem> unused;  // only what it defines is used
        const std::size_t size = bytes.size();
        bytes = DecodeSource(std::move(bytes), EncodingChoice::kCp932, unused).Utf8At(0, size);
      }
      kept.utf8 = std::move(bytes);
    } catch (const std::runtime_error&) {
      // Said by CheckDictionaryText.
    }
  }
  if (!kept.utf8) return std::nullopt;
  return *kept.utf8;
}

// ---- a ghost's shells -----------------------------------------------------------------------

// On disk the shells are read again when one of their files changes (an editor's session lasts);
// in a tree they are as handed in.
ShellFinder CheckSession::NewShellFinder() const {
  return ShellFinder(io_.ghost_tree, io_.ghost_tree != nullptr ? nullptr : io_.version);
}

// Where a job's files are a ghost's, the shells its scripts are checked against.
void CheckSession::AttachShells(std::vector<Job>& jobs, const std::vector<ScriptFile>& files) {
  for (Job& job : jobs) {
    const std::string& path = files[job.files.front().first].path;
    if (path != "-")
      job.shells = shells_.For(path);
    else if (!options_.stdin_name.empty())
      job.shells = shells_.For(options_.stdin_name);
  }
}

// A definition file of a ghost's shell is checked as the shell reads it, not as a script: its
// report (made only then) holds the findings that its shell's check made of it.
bool CheckSession::ReportShellDefinition(std::size_t i, const ScriptFile& file,
                                         const FileSetup& setup, Reports& reports) {
  if (file.path == "-") return false;
  const GhostShells* shells = shells_.For(file.path);
  if (shells == nullptr) return false;
  const auto it = shells->definitions.find(shells_.Key(file.path));
  if (it == shells->definitions.end()) return false;
  FileReport& report = reports[i];
  report.source.emplace(it->second.source);
  report.findings = setup.levels.Apply(it->second.findings);
  report.column_unit = ColumnUnitOf(setup.file);
  return true;
}

// An open definition file of a ghost's shell: its shell read with the editor's text in its
// place.
std::optional<DocumentCheck> CheckSession::CheckOpenDefinition(const std::string& path,
                                                               std::string_view text,
                                                               const FileSetup& setup) {
  if (path.empty()) return std::nullopt;
  std::optional<ShellFileFindings> checked = shells_.CheckOpenDefinition(path, text);
  if (!checked) return std::nullopt;
  DocumentCheck result;
  result.dictionary = true;  // no script of its own: no spans, no tokens
  result.check.source = std::move(checked->source);
  result.check.findings = setup.levels.Apply(std::move(checked->findings));
  return result;
}

DocumentCheck CheckSession::CheckDocument(const std::string& path, std::string& text,
                                          const FileSetup& setup, const FindingLimit& limit,
                                          const ScriptSpansTo& spans_to) {
  if (std::optional<DocumentCheck> definition = CheckOpenDefinition(path, text, setup))
    return std::move(*definition);
  DocumentCheck result;
  const ScriptCodePage code_page = DocumentCodePage(options_.script_code_page, setup.file);
  const GhostShells* shells = path.empty() ? nullptr : shells_.For(path, true);
  GhostScriptCheck ghost_check = ShellScriptCheck(shells, setup.levels, options_.switches);
  const std::string& choice = setup.file.dialect;
  if (choice != "plain" && !path.empty()) {
    const dialects::Dialect* chosen = choice == "auto" ? nullptr : dialects::DialectNamed(choice);
    GhostFinder::Place place = ghosts_.For(path);
    if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
    const ElementsOf elements_of = ElementsUnder(*setup.parse);
    if (place.ghost != nullptr && place.loaded) {
      // The script code page that the settings choose, else the dictionary's charset.
      result.problems = place.ghost->files.problems;
      const std::span<const dialects::GhostFile> files = place.ghost->files.loaded;
      const std::filesystem::path& master = place.ghost->files.master;
      result.check = CheckDictionaryText(
          *place.ghost->dialect, files, *place.loaded, text,
          {EncodingChoice::kUtf8, options_.script_code_page, options_.switches, setup.levels.On(),
           ghost_check},
          elements_of, [&](std::size_t k) { return DictionaryText(master, files[k]); },
          result.problems, spans_to, EventTargetsPassFor(setup));
      // What the ghost no longer loads is not kept.
      std::erase_if(kept_[master],
                    [&](const auto& kept) { return !place.ghost->index.contains(kept.first); });
      result.dictionary = true;
    } else if (place.ghost != nullptr && chosen == nullptr) {
      // A file of a ghost that its configuration leaves out is not checked; the note that says
      // so is only for a file that could hold scripts (not descript.txt, readme).
      if (!IsNotScriptName(std::filesystem::path(path).filename().string()))
        result.not_checked = "not checked: the " + std::string(place.ghost->dialect->Name()) +
                             " ghost in " + place.ghost->files.master.string() +
                             " does not load this file";
      result.dictionary = true;
      return result;
    } else if (chosen != nullptr) {
      // A dictionary in no ghost of the dialect chosen for it, or left out by its ghost, on its
      // own, in the encoding that ssparse.toml gives.
      const dialects::TextEncoding encoding = setup.file.encoding == EncodingChoice::kCp932
                                                  ? dialects::TextEncoding::kCp932
                                                  : dialects::TextEncoding::kUtf8;
      const dialects::GhostFile alone{path, encoding, ""};
      result.check = CheckDictionaryText(
          *chosen, std::span(&alone, 1), 0, text,
          {EncodingChoice::kUtf8, code_page, options_.switches, setup.levels.On(), ghost_check},
          elements_of, [](std::size_t) { return std::optional<std::string_view>(); },
          result.problems, spans_to);
      result.dictionary = true;
    }
  }
  if (!result.dictionary) {
    const ScriptElementsOf elements_of = [&](std::string_view cp932) {
      return parse_(cp932, *setup.parse);
    };
    result.check = CheckLentBytes(text,
                                  {EncodingChoice::kUtf8, code_page, options_.switches,
                                   setup.levels.On(), std::move(ghost_check)},
                                  elements_of, limit);
  }
  result.check.findings = setup.levels.Apply(std::move(result.check.findings));
  return result;
}

// ---- a ghost's events ------------------------------------------------------------------------

namespace {

// FNV-1a over bytes, on from hash.
std::uint64_t Fingerprint(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}
constexpr std::uint64_t kFingerprintStart = 0xCBF29CE484222325ULL;

// Per dictionary, a fingerprint of what its scripts are: their texts and where each byte comes
// from, which is all that their raises depend on.
std::vector<std::uint64_t> ScriptPrints(std::span<const dialects::Script> scripts,
                                        std::size_t dictionaries) {
  std::vector<std::uint64_t> prints(dictionaries, kFingerprintStart);
  for (const dialects::Script& script : scripts) {
    std::uint64_t& print = prints[script.dictionary];
    print = Fingerprint(print, script.text);
    print = Fingerprint(print, std::string_view(reinterpret_cast<const char*>(script.origin.data()),
                                                script.origin.size() * sizeof(std::uint32_t)));
    print = Fingerprint(print, std::string_view("\0", 1));  // where a script ends
  }
  return prints;
}

}  // namespace

void CheckSession::ReadEvents(const FoundGhost& ghost,
                              std::vector<dialects::Dictionary> dictionaries,
                              const FileSetup& setup, KeptEvents& kept) const {
  const std::size_t n = dictionaries.size();
  dialects::Reading reading = ghost.dialect->Read(dictionaries);
  std::vector<std::uint64_t> prints = ScriptPrints(reading.scripts, n);
  const bool reusable =
      kept.parse == setup.parse && kept.dialect == ghost.dialect && kept.prints.size() == n;
  std::vector<std::vector<GhostEvents::Raised>> raised(n);
  const ScriptElementsOf elements_of = [&](std::string_view cp932) {
    return parse_(cp932, *setup.parse);
  };
  GhostEventCollector collector(dictionaries);
  collector.Definitions(std::move(reading.definitions));
  std::size_t taken = 0;  // of the collector's raises, those handed to a dictionary
  for (std::size_t k = 0, s = 0; k < n; ++k) {
    const std::size_t first = s;
    while (s < reading.scripts.size() && reading.scripts[s].dictionary == k) ++s;
    if (reusable && kept.prints[k] == prints[k]) {
      raised[k] = kept.raised[k];  // a copy: kept stays whole if a parse below raises
      continue;
    }
    for (std::size_t i = first; i < s; ++i)
      if (!reading.scripts[i].text.empty()) collector.Script(reading.scripts[i], elements_of);
    std::vector<GhostEvents::Raised>& all = collector.Raised();
    raised[k].assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(taken)),
                     std::make_move_iterator(all.end()));
    taken = all.size();
  }
  GhostEvents events = collector.Take();
  events.raised.clear();
  for (const std::vector<GhostEvents::Raised>& of : raised)
    events.raised.insert(events.raised.end(), of.begin(), of.end());
  kept.read.master = ghost.files.master;
  kept.read.paths.clear();
  kept.read.texts.clear();
  for (dialects::Dictionary& d : dictionaries) {
    kept.read.paths.emplace_back(d.path);
    kept.read.texts.push_back(std::move(d.bytes));
  }
  kept.read.events = std::move(events);
  kept.parse = setup.parse;
  kept.dialect = ghost.dialect;
  kept.prints = std::move(prints);
  kept.raised = std::move(raised);
}

const GhostEventsRead* CheckSession::EventsOf(const std::string& path, const FileSetup& setup,
                                              std::optional<std::size_t>* loaded) {
  if (path.empty()) return nullptr;
  const GhostFinder::Place place = ghosts_.For(path);
  if (place.ghost == nullptr) return nullptr;
  if (loaded != nullptr) *loaded = place.loaded;
  const FoundGhost& ghost = *place.ghost;
  const std::vector<dialects::GhostFile>& files = ghost.files.loaded;
  std::vector<std::string_view> texts(files.size());
  for (std::size_t k = 0; k < files.size(); ++k)
    texts[k] = DictionaryText(ghost.files.master, files[k]).value_or("");
  KeptEvents& kept = events_[ghost.files.master];
  const bool same = kept.parse == setup.parse && kept.dialect == ghost.dialect &&
                    kept.read.texts.size() == files.size() &&
                    std::equal(texts.begin(), texts.end(), kept.read.texts.begin()) &&
                    std::equal(files.begin(), files.end(), kept.read.paths.begin(),
                               [](const dialects::GhostFile& f, const std::filesystem::path& p) {
                                 return f.path == p;
                               });
  if (!same) {
    std::vector<dialects::Dictionary> dictionaries(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
      dictionaries[k] = {files[k].path.string(), std::string(texts[k]),
                         dialects::TextEncoding::kUtf8};
    ReadEvents(ghost, std::move(dictionaries), setup, kept);
  }
  return &kept.read;
}

}  // namespace ssp
