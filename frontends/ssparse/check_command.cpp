// check: the scripts and pattern files named, under their settings, checked in parallel
// through the plug-in; the findings printed in the files' order.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include "builtin_patterns.h"
#include "check_output.h"
#include "check_report.h"
#include "checker.h"
#include "fixes.h"
#include "folder_walk.h"
#include "tool.h"

namespace ssp::cli {

// What checking one file gave.
struct FileReport {
  std::optional<ssp::SourceText> source;
  std::vector<ssp::Finding> findings;
  std::vector<std::string> problems;  // said on stderr, after "ssparse: " (exit status 1 or 2)
  int status = 0;                     // 0, or the exit status that a problem asks for
  bool binary_skipped = false;        // by a folder walk
  std::size_t unreadable = 0;         // paths that could not be read
  bool not_loaded = false;            // a dictionary of a ghost that its configuration leaves out
  std::size_t fixed = 0;              // findings whose edits --fix wrote
  std::string diff;                   // what --diff shows of the file
};

// Reports by file index: those of one job, or those that wait to be printed.
using Reports = std::map<std::size_t, FileReport>;

// Prints the files' reports in the files' order, each as soon as every file before it is done,
// and then lets it go: a run holds only the reports that wait for an earlier file, never those
// of the files already printed. Jobs hand their reports in from any thread.
class InOrderPrinter {
 public:
  using Print = std::function<void(std::size_t file, const FileReport& report)>;

  // awaited marks the files that a job will hand in; ready holds the reports known already.
  InOrderPrinter(std::vector<bool> awaited, Reports ready, Print print)
      : awaited_(std::move(awaited)), ready_(std::move(ready)), print_(std::move(print)) {
    PrintReady();
  }

  // The reports of a job's files (a file without one has an empty report), then every report
  // that is now next.
  void Hand(const std::vector<std::size_t>& job_files, Reports reports) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::size_t i : job_files) awaited_[i] = false;
    ready_.merge(reports);
    PrintReady();
  }

 private:
  void PrintReady() {
    for (; next_ < awaited_.size(); ++next_) {
      const auto it = ready_.find(next_);
      if (it != ready_.end()) {
        print_(next_, it->second);
        ready_.erase(it);
      } else if (awaited_[next_]) {
        break;
      } else {
        print_(next_, FileReport{});
      }
    }
  }

  std::mutex mutex_;
  std::vector<bool> awaited_;
  Reports ready_;
  std::size_t next_ = 0;
  Print print_;
};

// A pattern file given to check, with its findings.
struct CheckedPatternFile {
  std::string name;
  ssp::SourceText source;
  std::vector<ssp::Finding> findings;
  bool faulty = false;  // the plug-in would refuse it
};

ssp::CommandLineChoices Tool::CheckChoices() const {
  ssp::CommandLineChoices c;
  if (options_.input_encoding_given) c.encoding = options_.input_encoding;
  c.column_unit = options_.column_unit;
  c.dialect = options_.dialect;
  c.tags = options_.tags_file;
  c.metas = options_.metas_file;
  c.rules = options_.rules;
  c.quiet = options_.quiet;
  c.include = options_.include;
  c.exclude = options_.exclude;
  return c;
}

// The configuration of a script: --config's, none with --no-config, else the nearest
// ssparse.toml above it (above the --stdin-filename, or the working folder, for standard input).
const ssp::ConfigFile* Tool::ConfigFor(const ssp::ScriptFile& file) {
  if (options_.no_config) return nullptr;
  if (!options_.config_file.empty()) {
    if (!given_config_) given_config_ = ssp::LoadConfig(options_.config_file);
    return &*given_config_;
  }
  if (file.path != "-") return configs_.For(file.path);
  return configs_.For(options_.stdin_filename.empty() ? std::string("stdin")
                                                      : options_.stdin_filename);
}

// Every pattern file that the scripts' settings name, read and checked once, and each distinct
// set's code page 932 texts: the files' lines in order, the built-in set for an empty name.
std::vector<CheckedPatternFile> Tool::CheckPatternFiles(const std::vector<ssp::FileSettings>& all) {
  std::vector<CheckedPatternFile> checked;
  std::map<std::string, std::string> cp932;  // of each file
  for (const ssp::FileSettings& settings : all) {
    for (const bool is_tags : {true, false})
      for (const std::string& file : is_tags ? settings.patterns.tags : settings.patterns.metas) {
        if (file.empty() || cp932.contains(file)) continue;
        ssp::SourceText source = ReadSource(file, settings.encoding);
        std::vector<ssp::Finding> findings =
            ssp::RuleLevels(settings.config, options_.rules, options_.quiet)
                .Apply(ssp::CheckPatternFile(source, is_tags));
        const bool faulty = std::any_of(findings.begin(), findings.end(),
                                        [](const auto& f) { return f.rule == "pattern-syntax"; });
        ssp::PlaceFindings(source, findings, settings.column_unit);
        cp932[file] = std::string(source.Cp932());
        checked.push_back({file, std::move(source), std::move(findings), faulty});
      }
    const auto known = [&](const auto& set) { return set.first == settings.patterns; };
    if (std::any_of(sets_.begin(), sets_.end(), known)) continue;
    const auto text_of = [&cp932](const std::string& file) -> std::string_view {
      return cp932[file];
    };
    sets_.emplace_back(
        settings.patterns,
        std::pair{ssp::PatternSetText(settings.patterns.tags, ssp::kBuiltinTags, text_of),
                  ssp::PatternSetText(settings.patterns.metas, ssp::kBuiltinMetas, text_of)});
  }
  return checked;
}

// The elements of a code page 932 script under a set of pattern files, parsed by the plug-in
// one script at a time.
ssp::ElementsOf Tool::ElementsUnder(const ssp::PatternFiles& patterns, std::mutex& plugin) {
  return [this, &patterns, &plugin](std::string_view cp932) {
    std::vector<ssp::Element> elements;
    const std::lock_guard<std::mutex> lock(plugin);
    ssp::druvo::SpSession& sp = Session();
    if (session_set_ == nullptr || !(*session_set_ == patterns)) {
      for (const auto& [files, texts] : sets_)
        if (files == patterns) {
          sp.SetText("tagset", texts.first);
          sp.SetText("metaset", texts.second);
          session_set_ = &files;
        }
    }
    sp.Parse(std::string(cp932));
    const ssp::druvo::SpElements parsed = sp.Elements();
    elements.reserve(parsed.size());
    for (const auto [bytes, kind] : parsed) elements.push_back({std::string(bytes), kind});
    return elements;
  };
}

// How --diff shows a file's lines: in the terminal's encoding when that is UTF-8 or code page
// 932, a byte that is no character as <HH>; as the file's bytes with --raw (for patch) or in a
// terminal of another charset, where the file's text has no sure form.
ssp::DiffLineText Tool::DiffText(ssp::Encoding file_encoding) const {
  const std::optional<ssp::EncodingChoice> terminal = ssp::EncodingChoiceNamed(terminal_);
  if (options_.raw || !terminal) return nullptr;
  if (*terminal == ssp::EncodingChoice::kCp932 && file_encoding == ssp::Encoding::kCp932)
    return nullptr;
  return [this, file_encoding, terminal](std::string& out, std::string_view line) {
    if (*terminal == ssp::EncodingChoice::kUtf8) {
      ssp::AppendMarked(out, line, file_encoding, false);
      return;
    }
    std::string marked;
    ssp::AppendMarked(marked, line, file_encoding, false);
    out += ToTerminalLenient(marked, terminal_);
  };
}

// Reads, converts, parses (one file at a time through plugin) and checks one script.
FileReport Tool::CheckScriptFile(const ssp::ScriptFile& file, const ssp::FileSettings& settings,
                                 std::mutex& plugin) {
  FileReport report;
  std::string bytes;
  try {
    bytes = ReadFile(file.path);
  } catch (const UsageError& e) {
    report.problems.push_back(e.what());
    report.status = kExitUsage;
    report.unreadable = 1;
    return report;
  }
  if (file.found_in_folder && ssp::LooksBinary(bytes)) {
    report.binary_skipped = true;
    return report;
  }
  const ssp::ElementsOf elements_of = ElementsUnder(settings.patterns, plugin);
  const ssp::RuleLevels levels(settings.config, options_.rules, options_.quiet);
  const ssp::CheckSettings check_settings{settings.encoding, options_.script_code_page, Switches()};
  try {
    ssp::FileCheck check = ssp::CheckFileBytes(std::move(bytes), check_settings, elements_of);
    check.findings = levels.Apply(std::move(check.findings));
    if (options_.fix || options_.diff) {
      const std::vector<ssp::Edit> edits = ssp::SafeEdits(check.findings);
      if (options_.diff)
        report.diff =
            ssp::UnifiedDiff(file.name, check.source.file, edits, DiffText(check.source.encoding));
      if (WritesFixes() && !edits.empty()) {
        std::string fixed = ssp::ApplyEdits(check.source.file, edits);
        ssp::WriteThroughRename(file.path, fixed);
        report.fixed = edits.size();
        // What is left is what the fixed file holds.
        check = ssp::CheckFileBytes(std::move(fixed), check_settings, elements_of);
        check.findings = levels.Apply(std::move(check.findings));
      }
    }
    // SARIF counts columns in characters, whatever the unit chosen for people.
    ssp::PlaceFindings(
        check.source, check.findings,
        options_.check_format == "sarif" ? ssp::ColumnUnit::kChar : settings.column_unit);
    report.source.emplace(std::move(check.source));
    report.findings = std::move(check.findings);
  } catch (const ssp::druvo::ScriptError& e) {
    report.problems.push_back(
        file.name + ": the plug-in raised: " +
        Cp932Decoder(ssp::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
    report.status = kExitPluginRaised;
  } catch (const std::runtime_error& e) {
    // The fixed file could not be written; the file is as it was.
    report.problems.push_back(e.what());
    report.status = kExitUsage;
  }
  return report;
}

// Files checked together: a plain script alone; or dictionaries read by a dialect, which are
// the loaded files of a ghost (read together in its order, the ghost's own definitions seen by
// each) or one dictionary in no ghost. files pairs the checked files with their dictionaries.
struct CheckJob {
  const ssp::dialects::Dialect* dialect = nullptr;  // null: a plain script
  const ssp::FoundGhost* ghost = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> files;  // file index, dictionary index
};

// What each file is read as: its settings' dialect, where "auto" takes it from the ghost whose
// configuration loads it and reads any file in no ghost as one script. A file of a ghost that
// the configuration does not load is not checked (but for a named one under a chosen dialect):
// reports marks a dictionary among them, or a file named on the command line, as not loaded.
std::vector<CheckJob> Tool::PlanJobs(const std::vector<ssp::ScriptFile>& files,
                                     const std::vector<ssp::FileSettings>& settings,
                                     Reports& reports) {
  std::vector<CheckJob> jobs;
  std::map<const ssp::FoundGhost*, std::size_t> job_of_ghost;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& choice = settings[i].dialect;
    if (choice == "plain") {
      jobs.push_back({nullptr, nullptr, {{i, 0}}});
      continue;
    }
    const ssp::dialects::Dialect* chosen =
        choice == "auto" ? nullptr : ssp::dialects::DialectNamed(choice);
    // Standard input is a ghost's file only under the name --stdin-filename gives it.
    const bool from_stdin = files[i].path == "-";
    ssp::GhostFinder::Place place;
    if (!from_stdin || !options_.stdin_filename.empty())
      place = ghosts_.For(from_stdin ? options_.stdin_filename : files[i].path);
    if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
    // A file named on the command line under a dialect chosen for it is checked even where its
    // ghost does not load it, on its own.
    if (place.ghost == nullptr ||
        (!place.loaded && chosen != nullptr && !files[i].found_in_folder)) {
      jobs.push_back({chosen, nullptr, {{i, 0}}});
    } else if (!place.loaded) {
      reports[i].not_loaded = place.dictionary || !files[i].found_in_folder;
    } else {
      const auto [it, fresh] = job_of_ghost.emplace(place.ghost, jobs.size());
      if (fresh) jobs.push_back({place.ghost->dialect, place.ghost, {}});
      jobs[it->second].files.emplace_back(i, *place.loaded);
    }
  }
  return jobs;
}

// Reads the dictionaries of a job and checks them together; each checked file gets its
// dictionary's findings at its own levels, fixed and placed as a plain script's are. The
// engine reads every script under the first file's pattern files.
void Tool::CheckDictionaryJob(const CheckJob& job, const std::vector<ssp::ScriptFile>& files,
                              const std::vector<ssp::FileSettings>& settings, Reports& reports,
                              std::mutex& plugin) {
  FileReport& first = reports[job.files.front().first];
  std::vector<dialects::Dictionary> dictionaries;
  if (job.ghost != nullptr) {
    for (const std::string& problem : job.ghost->files.problems) {
      first.problems.push_back(problem);
      first.status = kExitUsage;
      ++first.unreadable;
    }
    for (const std::string& warning : job.ghost->files.warnings)
      first.problems.push_back("warning: " + warning);
    for (const dialects::GhostFile& f : job.ghost->files.loaded)
      dictionaries.push_back({f.path.string(), "", f.encoding});
  } else {
    dictionaries.push_back({files[job.files.front().first].path, "", {}});
  }
  std::vector<bool> read(dictionaries.size());
  for (const auto& [i, k] : job.files) {
    try {
      dictionaries[k].bytes = ReadFile(files[i].path);
      read[k] = true;
    } catch (const UsageError& e) {
      reports[i].problems.push_back(e.what());
      reports[i].status = kExitUsage;
      reports[i].unreadable = 1;
    }
  }
  // The dictionaries that are only read for what they define.
  for (std::size_t k = 0; k < dictionaries.size(); ++k) {
    if (read[k]) continue;
    try {
      dictionaries[k].bytes = ReadFile(dictionaries[k].path);
    } catch (const UsageError& e) {
      first.problems.push_back(e.what());
      first.status = kExitUsage;
      ++first.unreadable;
    }
  }
  if (job.ghost == nullptr) {
    const std::size_t i = job.files.front().first;
    // A folder walk skips binary files, as it does under plain; a ghost's are loaded, so read.
    if (files[i].found_in_folder && ssp::LooksBinary(dictionaries[0].bytes)) {
      reports[i].binary_skipped = true;
      return;
    }
    const ssp::EncodingChoice choice = settings[i].encoding;
    const bool utf8 = choice == ssp::EncodingChoice::kAuto
                          ? ssp::DetectEncoding(dictionaries[0].bytes) == ssp::Encoding::kUtf8
                          : choice == ssp::EncodingChoice::kUtf8;
    dictionaries[0].encoding =
        utf8 ? dialects::TextEncoding::kUtf8 : dialects::TextEncoding::kCp932;
  }
  const ssp::CheckSettings check_settings{ssp::EncodingChoice::kAuto, options_.script_code_page,
                                          Switches()};
  const ssp::ElementsOf elements_of =
      ElementsUnder(settings[job.files.front().first].patterns, plugin);
  try {
    std::vector<ssp::FileCheck> checks =
        ssp::CheckDictionaries(*job.dialect, dictionaries, check_settings, elements_of);
    const auto findings_of = [&](std::size_t i, std::size_t k) {
      return ssp::RuleLevels(settings[i].config, options_.rules, options_.quiet)
          .Apply(checks[k].findings);
    };
    bool rewritten = false;
    if (options_.fix || options_.diff) {
      for (const auto& [i, k] : job.files) {
        if (!read[k]) continue;
        const std::vector<ssp::Edit> edits = ssp::SafeEdits(findings_of(i, k));
        if (options_.diff)
          reports[i].diff =
              ssp::UnifiedDiff(files[i].name, dictionaries[k].bytes, edits,
                               DiffText(dictionaries[k].encoding == dialects::TextEncoding::kUtf8
                                            ? ssp::Encoding::kUtf8
                                            : ssp::Encoding::kCp932));
        if (!WritesFixes() || edits.empty()) continue;
        std::string fixed = ssp::ApplyEdits(dictionaries[k].bytes, edits);
        try {
          ssp::WriteThroughRename(files[i].path, fixed);
        } catch (const std::runtime_error& e) {
          reports[i].problems.push_back(e.what());
          reports[i].status = kExitUsage;
          continue;
        }
        dictionaries[k].bytes = std::move(fixed);
        reports[i].fixed = edits.size();
        rewritten = true;
      }
    }
    // What is left is what the fixed dictionaries hold, read together again.
    if (rewritten)
      checks = ssp::CheckDictionaries(*job.dialect, dictionaries, check_settings, elements_of);
    for (const auto& [i, k] : job.files) {
      if (!read[k]) continue;
      std::vector<ssp::Finding> findings = findings_of(i, k);
      ssp::PlaceFindings(
          checks[k].source, findings,
          options_.check_format == "sarif" ? ssp::ColumnUnit::kChar : settings[i].column_unit);
      reports[i].findings = std::move(findings);
      reports[i].source.emplace(std::move(checks[k].source));
    }
  } catch (const ssp::druvo::ScriptError& e) {
    first.problems.push_back(
        files[job.files.front().first].name + ": the plug-in raised: " +
        Cp932Decoder(ssp::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
    first.status = std::max(first.status, kExitPluginRaised);
  }
}

// Every job done, in parallel: -j threads take the next job each; print gets each file's report
// in the files' order, as soon as it and those before it are done.
void Tool::CheckScriptFiles(const std::vector<ssp::ScriptFile>& files,
                            const std::vector<ssp::FileSettings>& settings,
                            const std::function<void(std::size_t, const FileReport&)>& print) {
  Reports not_checked;
  const std::vector<CheckJob> jobs = PlanJobs(files, settings, not_checked);
  std::vector<bool> awaited(files.size());
  for (const CheckJob& job : jobs)
    for (const auto& [i, k] : job.files) awaited[i] = true;
  InOrderPrinter printer(std::move(awaited), std::move(not_checked), print);
  std::mutex plugin;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const CheckJob& job = jobs[j];
      Reports reports;
      if (job.dialect == nullptr) {
        const std::size_t i = job.files.front().first;
        reports[i] = CheckScriptFile(files[i], settings[i], plugin);
      } else {
        CheckDictionaryJob(job, files, settings, reports, plugin);
      }
      std::vector<std::size_t> job_files;
      for (const auto& [i, k] : job.files) job_files.push_back(i);
      printer.Hand(job_files, std::move(reports));
    }
  };
  const unsigned jobs_at_once =
      options_.jobs != 0 ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned j = 1; j < std::min<std::size_t>(jobs_at_once, jobs.size()); ++j)
    workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
}

int Tool::Check() {
  if (!options_.explain.empty()) {
    const bool all = options_.explain == "all";
    const char* between = "";
    for (const ssp::Rule& r : ssp::Rules()) {
      if (!all && options_.explain != r.name) continue;
      std::cout << between << ssp::RuleExplanation(r);
      between = "\n";
    }
    return 0;
  }
  const ssp::CommandLineChoices choices = CheckChoices();
  std::vector<std::string> problems;
  ssp::WalkSkips skips;
  std::vector<ssp::ScriptFile> files = ssp::CollectScripts(
      options_.paths.empty() ? std::vector<std::string>{"-"} : options_.paths, problems,
      [&](const std::string& path, const std::string& relative) {
        return ssp::WalkKeeps(ConfigFor({path, path, true}), choices, path, relative);
      },
      &skips);
  std::vector<ssp::FileSettings> settings;
  for (ssp::ScriptFile& file : files) {
    if (file.path == "-" && !options_.stdin_filename.empty()) file.name = options_.stdin_filename;
    if (file.path == "-" && WritesFixes())
      throw UsageError(
          "--fix writes each file back, and standard input is no file; name the file, "
          "or see the changes with --diff");
    settings.push_back(ssp::SettingsFor(ConfigFor(file), choices));
  }
  int status = problems.empty() ? 0 : kExitUsage;
  ssp::CheckCounts counts{.not_scripts = skips.not_scripts,
                          .definition_folders = skips.definition_folders,
                          .unreadable = problems.size()};
  for (const std::string& p : problems) PrintMessage(p, terminal_);

  const std::optional<ssp::CheckFormat> format = ssp::CheckFormatNamed(options_.check_format);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  // --diff shows the changes alone, as diff does.
  ssp::FindingPrinter printer(options_.diff ? +[](std::string_view) {} : WriteStdout, WriteStderr,
                              *format,
                              {.color = ColorWanted(options_.color, terminal),
                               .show_source = options_.show_source || terminal,
                               .width = TerminalWidth()},
                              options_.max_per_file, SSP_VERSION);

  // The pattern files first: the findings of the scripts depend on them, and a set that the
  // plug-in would refuse leaves no script to check.
  const std::vector<CheckedPatternFile> patterns = CheckPatternFiles(settings);
  for (const CheckedPatternFile& p : patterns) printer.Print(p.name, p.findings, &p.source);
  // A tag file that the plug-in refuses would fail every script the same way: said once.
  for (const CheckedPatternFile& p : patterns)
    if (p.faulty) {
      if (*format == ssp::CheckFormat::kSarif) printer.Finish(counts, false);
      PrintMessage("no script checked: " + p.name + " has tag lines that the plug-in refuses",
                   terminal_);
      return kExitUsage;
    }
  ssp::druvo::SpSession& sp = Session();
  sp.SetInt("leset", options_.no_leave_escape ? 0 : 1);
  sp.SetInt("eimset", options_.escape_invalid_meta ? 1 : 0);
  std::size_t fixed = 0, fixed_files = 0;
  bool changes = false;
  CheckScriptFiles(files, settings, [&](std::size_t i, const FileReport& r) {
    for (const std::string& problem : r.problems) PrintMessage(problem, terminal_);
    status = std::max(status, r.status);
    counts.files += r.source.has_value();
    counts.binary_skipped += r.binary_skipped;
    counts.unreadable += r.unreadable;
    counts.not_loaded += r.not_loaded;
    fixed += r.fixed;
    fixed_files += r.fixed != 0;
    changes |= !r.diff.empty();
    WriteStdout(r.diff);
    printer.Print(files[i].name, r.findings, r.source ? &*r.source : nullptr);
  });
  if (!options_.diff) printer.Finish(counts, options_.statistics);
  if (fixed != 0)
    PrintMessage("fixed " + std::to_string(fixed) + " finding" + (fixed == 1 ? "" : "s") + " in " +
                     std::to_string(fixed_files) + " file" + (fixed_files == 1 ? "" : "s"),
                 terminal_);
  if (status != 0) return status;
  if (options_.diff) return changes ? 1 : 0;
  const std::size_t max_warnings = options_.strict ? 0 : options_.max_warnings.value_or(SIZE_MAX);
  return printer.errors() != 0 || printer.warnings() > max_warnings ? 1 : 0;
}

}  // namespace ssp::cli
