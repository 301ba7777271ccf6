// ssparse.toml: what a project sets for `ssparse check`, found from each checked file's folder
// upwards, and how its settings and the command line's make the settings of one file.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "text_encoding.h"

namespace ssp {

inline constexpr std::string_view kConfigFileName = "ssparse.toml";

// What a column counts: characters (a double-byte character or a UTF-8 code point as one) or
// bytes (as vim's quickfix list reads them).
enum class ColumnUnit : std::uint8_t { kChar, kByte };
std::optional<ColumnUnit> ColumnUnitNamed(std::string_view name);

// How a rule is reported: at its own severity (for --warn, which turns it on), as an error, as
// a warning, or not at all.
enum class Level : std::uint8_t { kDefault, kError, kWarning, kOff };
// "error", "warning" or "off"; none for any other name.
std::optional<Level> LevelNamed(std::string_view name);

// Whether name chooses how files are read: "auto" (each from its ghost) or a dialect's name.
bool IsDialectChoice(std::string_view name);
// The choices, for messages: "auto, plain or yaya".
std::string DialectChoices();

// Whether name is a rule's name or "all".
bool IsRuleName(std::string_view name);
// Every name that IsRuleName takes, for messages: "all, unknown-tag, ...".
std::string RuleNameList();

// A faulty configuration file or setting; the message names FILE:LINE:COLUMN where there is one,
// what is wrong and how to fix it.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One ssparse.toml, with the paths it names made relative to the working folder's view of it
// (joined to its folder).
//   encoding = "utf-8"            how scripts and pattern files are read (as --input-encoding)
//   column-unit = "byte"          what columns count (char, the default, or byte)
//   dialect = "yaya"              how files hold scripts (auto, the default, plain, yaya)
//   include = ["**/*.txt"]        folder walks check only the files these choose
//   exclude = ["old/**"]          and none that these choose (paths relative to the file's folder)
//   [rules]                       a rule's level: "error", "warning" or "off" ("all" first)
//   [patterns]                    tags, metas: files that replace a built-in set; extend-tags,
//                                 extend-metas: lists of files whose lines come before it
//   [events]                      handled: events that something other than the dictionaries
//                                 answers (a SAORI, a plug-in), "*" for any run: ["OnSaori*"]
// A rule's level (rule none: "all", every rule), as ssparse.toml or the command line sets it.
struct RuleSetting {
  std::optional<RuleId> rule;
  Level level;
  bool operator==(const RuleSetting&) const = default;
};
// The setting of level for a rule's name or "all"; none for a name that is no rule (see
// UnknownRuleMessage).
std::optional<RuleSetting> RuleSettingNamed(std::string_view name, Level level);

struct ConfigFile {
  std::string path;  // as it is named in messages
  std::filesystem::path folder;
  std::vector<RuleSetting> rules;  // "all" first, then by name
  std::optional<std::string> tags, metas;
  std::vector<std::string> extend_tags, extend_metas;
  std::optional<EncodingChoice> encoding;
  std::optional<ColumnUnit> column_unit;
  std::optional<std::string> dialect;
  std::optional<std::vector<std::string>> include, exclude;
  std::vector<std::string> handled_events;
};

// text (TOML) as the file at path; raises ConfigError for a TOML error, an unknown key, a value
// of the wrong type or an unknown one, or a pattern file that does not exist.
ConfigFile ParseConfig(std::string_view text, const std::string& path);
// The file at path read and parsed; raises ConfigError also when it cannot be read.
ConfigFile LoadConfig(const std::string& path);
// How a configuration file is read: LoadConfig, or a front end's own.
using LoadConfigFile = std::function<ConfigFile(const std::string& path)>;

// The nearest ssparse.toml of each file: in its folder, else the folder above, up to the root.
// Each file is read once; each folder is looked at once.
class ConfigFinder {
 public:
  // The configuration for a file at path (existing or not: standard input's stand-in name);
  // nullptr when no folder above it holds one. Each one found is read by load; what load raises
  // (ConfigError for a faulty one) reaches the caller.
  const ConfigFile* For(const std::filesystem::path& file, const LoadConfigFile& load);

 private:
  std::map<std::filesystem::path, const ConfigFile*> by_folder_;
  std::deque<ConfigFile> loaded_;
};

// "NAME=LEVEL" (--rule) as a setting; none when it is not one (see RuleSettingProblem).
std::optional<RuleSetting> ParseRuleSetting(std::string_view text);
// What is wrong with "NAME=LEVEL" and how to write it; empty when it is right.
std::string RuleSettingProblem(std::string_view text);

// The severity of every rule, or none for a rule that is off.
class RuleLevels {
 public:
  // Each rule at its own severity, then config's rules, then the command line's in order: the
  // last word on a rule wins, and the command line's always come after the file's.
  RuleLevels(const ConfigFile* config, const std::vector<RuleSetting>& command_line, bool quiet);

  std::optional<Severity> Of(RuleId rule) const { return levels_[static_cast<std::size_t>(rule)]; }
  // The rules that are on: a check need make no finding of another.
  RuleSet On() const;
  // findings without those of rules that are off, each with its rule's severity.
  std::vector<Finding> Apply(std::vector<Finding> findings) const;

 private:
  void Set(const RuleSetting& setting);

  std::array<std::optional<Severity>, kRuleCount> levels_;
};

// What the command line chose for check; what it leaves unset, a configuration file may set.
struct CommandLineChoices {
  std::optional<EncodingChoice> encoding;
  std::optional<ColumnUnit> column_unit;
  std::optional<std::string> dialect;
  std::string tags, metas;         // pattern files that replace a built-in set; empty: none
  std::vector<RuleSetting> rules;  // --rule, --warn and --no-warn in the order given
  bool quiet = false;
  std::vector<std::string> include, exclude;  // relative to the folder walked
};

// The files whose lines make the tag and the meta set, in order; an empty name stands for the
// built-in set.
struct PatternFiles {
  std::vector<std::string> tags, metas;
  bool operator==(const PatternFiles&) const = default;
};

// The lines of a pattern set: each file's code page 932 text (text_of(file)) in order, builtin
// for an empty name, each ended by a line end.
std::string PatternSetText(const std::vector<std::string>& files, std::string_view builtin,
                           const std::function<std::string_view(const std::string&)>& text_of);

// How one file is checked: the command line's choices, else its configuration's, else the
// defaults.
struct FileSettings {
  const ConfigFile* config = nullptr;
  EncodingChoice encoding = EncodingChoice::kAuto;
  ColumnUnit column_unit = ColumnUnit::kChar;
  std::string dialect = "auto";  // or a dialect's name
  PatternFiles patterns;
};
FileSettings SettingsFor(const ConfigFile* config, const CommandLineChoices& choices);

// Whether a folder walk takes the file at path (relative: its path below the folder walked):
// never an ssparse.toml, and otherwise by the command line's --include and --exclude globs, each
// where given, else the configuration's, which are matched against the path below the
// configuration's folder.
bool WalkKeeps(const ConfigFile* config, const CommandLineChoices& choices, const std::string& path,
               const std::string& relative);

}  // namespace ssp
