// One check, as every front end runs it: the settings of each file (the front end's choices over
// its ssparse.toml), the pattern files read and checked once, the plan (plain scripts, ghosts and
// the dictionaries that they load), the check, the rules' levels, and the fixes with the check
// again after them. A front end gives the session its I/O and its parse and keeps only its own
// part: options and printing for the command line, the protocol and positions for the language
// server, JavaScript values for the npm package.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_config.h"
#include "check_dialect.h"
#include "check_file.h"
#include "checker.h"
#include "fixes.h"
#include "folder_walk.h"
#include "ghost_events.h"
#include "ghost_shells.h"

namespace ssp {

// The pattern lines (code page 932) and switches under which a script is parsed.
struct ParseSetup {
  std::string tags, metas;
  bool leave_escape = true;
  bool escape_invalid_meta = false;
};

// What the parse raised about a script (a pattern line that the plug-in refuses), in the front
// end's words (UTF-8); a batch check reports it as a problem of the file and goes on.
class ParseFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The elements of a code page 932 script under setup, as places in cp932 (through the plug-in,
// or the engine). During CheckFiles with jobs > 1 it is called from several threads at once.
using ParseScript = std::function<ScriptElements(std::string_view cp932, const ParseSetup& setup)>;

// The session's I/O. Every member has a default on the file system (DiskIo).
struct CheckIo {
  // The bytes of the file at path ("-": standard input); raises std::runtime_error with the
  // sentence to say when it cannot be read.
  std::function<std::string(const std::string& path)> read;
  // Replaces the file at path with bytes; raises std::runtime_error with the sentence to say.
  std::function<void(const std::string& path, std::string_view bytes)> write;
  // The text (UTF-8) that an editor holds for the file at an absolute, normal path, which then
  // stands for the file; none: the file's own.
  std::function<std::optional<std::string_view>(const std::filesystem::path& path)> open_text;
  // Something that differs when the file at path changes (its size and time of change); a kept
  // dictionary is read again when it differs.
  std::function<std::string(const std::string& path)> version;
  // Reads the ssparse.toml at path (LoadConfig, for a front end that reads them); none: no file
  // has one, whatever SessionOptions::configs says.
  LoadConfigFile load_config;
  // The tree in which files are looked up as a ghost's (their paths its own, relative to its
  // root); null: the disk, the paths as the file system takes them. The tree outlives the
  // session.
  const ghost::FileTree* ghost_tree = nullptr;
};
// Reads and writes files (a write through a rename), holds no open texts, versions by size and
// time of change, reads no ssparse.toml and finds ghosts on disk.
CheckIo DiskIo();

// What a front end chooses for every file; what it leaves unset, each file's ssparse.toml may
// set (see check_config.h).
struct SessionOptions {
  CommandLineChoices choices;
  enum class Configs { kNearest, kGiven, kNone };
  Configs configs = Configs::kNearest;  // the nearest ssparse.toml above each file (kNearest)
  std::string config_file;              // with kGiven: this one for every file
  std::string stdin_name;  // what standard input ("-") stands for: its ssparse.toml, its ghost
  ScriptCodePage script_code_page = ScriptCodePage::kSameAsFile;
  ScanSwitches switches;
  std::string builtin_tags, builtin_metas;  // code page 932: the sets for an empty file name
  // A pattern file's character without a code page 932 form is a problem of the file (false:
  // it stands in as the placeholder).
  bool strict_pattern_text = false;
  bool fix = false;   // writes each file's safe edits, then checks what it holds
  bool diff = false;  // makes each file's safe edits as a unified diff
  // How the diff writes a line of a file in an encoding (null, or none given: its bytes).
  std::function<DiffLineText(Encoding)> diff_text;
  // What columns count when findings are placed: each file's column unit, or this one for every
  // file (SARIF counts characters).
  std::optional<ColumnUnit> column_unit;
  unsigned jobs = 1;  // files checked at once by CheckFiles
};

// A pattern file that some file's settings name, read and checked once.
struct CheckedPatternFile {
  std::string name;                            // as the settings name it
  bool tags = true;                            // read as a tag file (else a meta file)
  std::optional<SourceText> source;            // none: it could not be read
  std::vector<Finding> findings;               // at their levels
  ColumnUnit column_unit = ColumnUnit::kChar;  // of the settings that named it first: its columns
  std::string problem;  // why it could not be read (its set then holds the built-in set)
  bool faulty = false;  // has tag lines that the plug-in refuses
};

// Why a file's check is not complete, or what the ghost it belongs to gets wrong.
struct CheckProblem {
  // kWarning: a fault of the ghost's configuration that the check reads past.
  enum class Kind { kUnreadable, kNotWritten, kParseFailed, kWarning };
  Kind kind;
  std::string message;  // for kParseFailed, what the parse raised; else the whole sentence
};

// What checking one file of a batch gave.
struct FileReport {
  std::optional<SourceText> source;  // none: not checked
  std::vector<Finding> findings;
  ColumnUnit column_unit = ColumnUnit::kChar;  // what the columns of its findings count
  std::vector<CheckProblem> problems;
  bool binary_skipped = false;  // by a folder walk
  bool not_script = false;      // found by a folder walk under a name that holds no script
  std::size_t unreadable = 0;   // paths that could not be read
  bool not_loaded = false;      // a dictionary of a ghost that its configuration leaves out
  std::size_t fixed = 0;        // findings whose edits were written
  std::string diff;             // the unified diff of its safe edits, with diff
};

// How one file is checked: its settings, its rules' levels and its parse.
struct FileSetup {
  FileSettings file;
  RuleLevels levels;
  const ParseSetup* parse = nullptr;  // kept by the session until ReloadSettings
};

// A document that an editor holds, checked as CheckFiles checks its file.
struct DocumentCheck {
  FileCheck check;                    // findings at their levels
  bool dictionary = false;            // read as a dictionary (spans_to had its scripts)
  std::vector<std::string> problems;  // other dictionaries of its ghost that cannot be read
  std::string not_checked;            // a ghost's file that it does not load: why it is not checked
};

// The events of a ghost as a session read them for an editor: its loaded dictionaries (their
// paths, and the UTF-8 texts that the places of the events are offsets of) and the events.
struct GhostEventsRead {
  std::filesystem::path master;
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> texts;  // as the dialect was handed them; "" where none could be read
  GhostEvents events;
};

class CheckSession {
 public:
  CheckSession(SessionOptions options, CheckIo io, ParseScript parse);

  // The files that paths name (see CollectScripts), a folder walk keeping the files that each
  // one's settings choose and counting in skips what it leaves as no script; standard input
  // named as options.stdin_name says.
  std::vector<ScriptFile> CollectFiles(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems,
                                       WalkSkips* skips = nullptr);

  // The setup of the file at path ("-": standard input; empty: a text in no file, without an
  // ssparse.toml). A faulty ssparse.toml raises
  // ConfigError, or with config_error given is said there and the file set up without it. Its
  // pattern files are read and checked on first use.
  FileSetup SetupFor(const std::string& path, std::string* config_error = nullptr);

  // Every pattern file read so far, in the order read.
  const std::deque<CheckedPatternFile>& PatternFiles() const { return pattern_files_; }

  // What a batch check hands on of file i: its report, in the files' order, each as soon as it
  // and every file before it are done. Called from one thread at a time.
  using TakeReport = std::function<void(std::size_t i, const FileReport& report)>;

  // Checks files (each under setups[i]) together: plain scripts alone, a ghost's dictionaries
  // read together in its order, options.jobs at a time; take gets one report per file, in their
  // order, and the session keeps none of them: a run holds only the reports that wait for an
  // earlier file.
  void CheckFiles(const std::vector<ScriptFile>& files, const std::vector<FileSetup>& setups,
                  const TakeReport& take);
  // The same, every report returned, in the files' order.
  std::vector<FileReport> CheckFiles(const std::vector<ScriptFile>& files,
                                     const std::vector<FileSetup>& setups);

  // The findings of text (UTF-8, lent: it is the caller's again when this returns or raises),
  // the document an editor holds for the file at path (empty: in no folder), under setup, as
  // CheckFiles would check its file: a dictionary with the other dictionaries of its ghost
  // (their open texts, else their files as last read), else one script with only the findings
  // under limit. What the parse raises reaches the caller.
  DocumentCheck CheckDocument(const std::string& path, std::string& text, const FileSetup& setup,
                              const FindingLimit& limit, const ScriptSpansTo& spans_to);

  // The shells of the ghost that the file at path (absolute, normal) is in, as the last check
  // read them; null when it is in no ghost or its ghost has no shell.
  const GhostShells* ShellsOf(const std::filesystem::path& path) {
    return path.empty() ? nullptr : shells_.For(path);
  }
  // Whether the file at path is a definition file (surfaces*.txt, alias.txt) of a shell of its
  // ghost.
  bool IsShellDefinition(const std::filesystem::path& path) {
    const GhostShells* shells = ShellsOf(path);
    return shells != nullptr && shells->definitions.contains(shells_.Key(path));
  }

  // The events of the ghost that the file at path (absolute, normal) is in (a dictionary that it
  // loads, or another file of its master folder), each dictionary read as CheckDocument reads
  // it (its open text, else its file as last read) and its scripts parsed under setup; null
  // when the file is in no ghost. Kept until a dictionary's text changes, and then only the
  // scripts of the dictionaries that read differently are parsed again. What the parse raises
  // reaches the caller. loaded, when given, gets the file's index among the dictionaries.
  const GhostEventsRead* EventsOf(const std::string& path, const FileSetup& setup,
                                  std::optional<std::size_t>* loaded = nullptr);

  // The options replaced; every ssparse.toml and pattern file is read again at its next use.
  void ReloadSettings(SessionOptions options);
  // Ghosts looked up again at their next use, as their configurations may have changed.
  void ForgetGhosts() {
    ghosts_ = GhostFinder(io_.ghost_tree);
    shells_ = NewShellFinder();
  }
  // The dictionary at path (absolute, normal) read again at its next use; true if it was kept.
  bool ForgetDictionary(const std::filesystem::path& path);

 private:
  struct Job;
  struct KeptDictionary {
    std::string version;
    dialects::TextEncoding encoding;
    std::optional<std::string> utf8;
  };

  const ConfigFile* ConfigFor(const std::string& path);
  const ParseSetup& ParseSetupFor(const FileSettings& settings, const RuleLevels& levels);
  std::string_view PatternText(const std::string& name, bool tags, const FileSettings& settings,
                               const RuleLevels& levels);
  ElementsOf ElementsUnder(const ParseSetup& setup) const;
  using Reports = std::map<std::size_t, FileReport>;
  std::vector<Job> Plan(const std::vector<ScriptFile>& files, const std::vector<FileSetup>& setups,
                        Reports& reports);
  void CheckPlain(const ScriptFile& file, const FileSetup& setup, const GhostShells* shells,
                  FileReport& report) const;
  ShellFinder NewShellFinder() const;
  void AttachShells(std::vector<Job>& jobs, const std::vector<ScriptFile>& files);
  bool ReportShellDefinition(std::size_t i, const ScriptFile& file, const FileSetup& setup,
                             Reports& reports);
  std::optional<DocumentCheck> CheckOpenDefinition(const std::string& path, std::string_view text,
                                                   const FileSetup& setup);
  void CheckGhostJob(const Job& job, const std::vector<ScriptFile>& files,
                     const std::vector<FileSetup>& setups, Reports& reports) const;
  std::optional<std::string_view> DictionaryText(const std::filesystem::path& master,
                                                 const dialects::GhostFile& file);
  struct KeptEvents {
    GhostEventsRead read;
    const ParseSetup* parse = nullptr;           // what the scripts were parsed under
    const dialects::Dialect* dialect = nullptr;  // what read them
    // Per dictionary: a fingerprint of its scripts (their texts and origins) and its raises.
    std::vector<std::uint64_t> prints;
    std::vector<std::vector<GhostEvents::Raised>> raised;
  };
  void ReadEvents(const FoundGhost& ghost, std::vector<dialects::Dictionary> dictionaries,
                  const FileSetup& setup, KeptEvents& kept) const;
  // What the columns of a file under settings count: this session's unit, else the file's.
  ColumnUnit ColumnUnitOf(const FileSettings& settings) const;

  SessionOptions options_;
  CheckIo io_;
  ParseScript parse_;
  ConfigFinder configs_;
  std::optional<ConfigFile> given_config_;
  GhostFinder ghosts_;
  ShellFinder shells_;  // read in Plan and CheckDocument, on one thread
  std::deque<CheckedPatternFile> pattern_files_;
  std::map<std::string, std::string> pattern_cp932_;  // of each file read, by its name
  std::deque<std::pair<ssp::PatternFiles, ParseSetup>> sets_;
  // The other dictionaries of each ghost that a document's check read: by the ghost's master
  // folder, then by the dictionary's path.
  std::map<std::filesystem::path, std::map<std::filesystem::path, KeptDictionary>> kept_;
  // By the ghost's master folder; kept while ghosts are looked up again (each use compares the
  // dictionaries' paths and texts), let go with the parse setups.
  std::map<std::filesystem::path, KeptEvents> events_;
};

}  // namespace ssp
