// What the check's settings are made of, without reading ssparse.toml (check_config.cpp reads
// it): the names of units, levels and dialects, the nearest configuration of a file, rule levels,
// pattern sets, a file's settings and what a folder walk keeps.
#include <system_error>

#include "check_config.h"  // IWYU pragma: associated
#include "dialect.h"
#include "path_globs.h"

namespace ssp {

namespace fs = std::filesystem;

std::optional<ColumnUnit> ColumnUnitNamed(std::string_view name) {
  if (name == "char") return ColumnUnit::kChar;
  if (name == "byte") return ColumnUnit::kByte;
  return std::nullopt;
}

// "auto" is no entry of the dialect table, so it is accepted here separately; DialectChoices lists
// the same names.
bool IsDialectChoice(std::string_view name) {
  return name == "auto" || ssp::dialects::DialectNamed(name) != nullptr;
}

std::string DialectChoices() {
  std::string choices = "auto";
  const std::vector<std::string_view> names = ssp::dialects::DialectNames();
  // The last name is joined with " or ", the others with a comma: names A and B give "auto, A or
  // B", a single A gives "auto or A", and none leaves "auto".
  for (std::size_t i = 0; i < names.size(); ++i)
    choices += std::string(i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return choices;
}

std::optional<Level> LevelNamed(std::string_view name) {
  if (name == "error") return Level::kError;
  if (name == "warning") return Level::kWarning;
  if (name == "off") return Level::kOff;
  return std::nullopt;
}

// A setting without a rule stands for "all", and RuleLevels::Set applies it to each rule. An
// unknown rule name gives nullopt.
std::optional<RuleSetting> RuleSettingNamed(std::string_view name, Level level) {
  if (name == "all") return RuleSetting{std::nullopt, level};
  const std::optional<RuleId> rule = RuleNamed(name);
  if (!rule) return std::nullopt;
  return RuleSetting{*rule, level};
}

// Climbs from the file's folder to the root until a folder has a known answer or holds a
// configuration; null means there is none. The pointers handed out and kept in by_folder_ point
// into loaded_, so loaded_ must not move its elements as it grows.
const ConfigFile* ConfigFinder::For(const fs::path& file, const LoadConfigFile& load) {
  std::error_code ec;
  fs::path folder = fs::absolute(file, ec).parent_path();
  std::vector<fs::path> seen;
  const ConfigFile* found = nullptr;
  while (true) {
    // A known answer may be null: the climb from that folder already reached the root in vain, and
    // it ends here too.
    if (const auto known = by_folder_.find(folder); known != by_folder_.end()) {
      found = known->second;
      break;
    }
    seen.push_back(folder);
    const fs::path candidate = folder / kConfigFileName;
    if (fs::is_regular_file(candidate, ec)) {
      // Named as the user would name it: relative to the working folder when below it.
      const fs::path below = candidate.lexically_relative(fs::current_path(ec));
      // With the working folder /a/b, /a/b/c gives a path starting with "c" and is shortened,
      // while /a gives one starting with ".." and stays absolute. An empty path means the two
      // share no root.
      const bool is_below = !ec && !below.empty() && *below.begin() != "..";
      loaded_.push_back(load((is_below ? below : candidate).string()));
      found = &loaded_.back();
      break;
    }
    // The root is its own parent, so without this test the loop would not end; the folder is empty
    // if no absolute path could be made.
    if (folder == folder.parent_path() || folder.empty()) break;  // the root
    folder = folder.parent_path();
  }
  // Each folder passed on the way gets the answer, null included, so its other files need no new
  // climb. If load throws, nothing is recorded.
  for (const fs::path& f : seen) by_folder_[f] = found;
  return found;
}

// Splits at the first "=", so a second one becomes part of the level and makes it unknown.
std::optional<RuleSetting> ParseRuleSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::optional<Level> level = LevelNamed(text.substr(equals + 1));
  if (!level) return std::nullopt;
  return RuleSettingNamed(text.substr(0, equals), *level);
}

// Makes the same tests as ParseRuleSetting, so the result is empty exactly when that one succeeds.
// With both halves wrong, the rule name is reported.
std::string RuleSettingProblem(std::string_view text) {
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) of "'" + a temporary string.
  std::string quoted = "'";
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return quoted.append(text) + "' sets no level; write RULE=error, RULE=warning or RULE=off";
  const std::string_view name = text.substr(0, equals), level = text.substr(equals + 1);
  if (name != "all" && !RuleNamed(name)) return UnknownRuleMessage(name);
  if (!LevelNamed(level))
    return quoted.append(level) + "' is no level; write error, warning or off";
  return {};
}

RuleLevels::RuleLevels(const ConfigFile* config, const std::vector<RuleSetting>& command_line,
                       bool quiet) {
  // Later steps override earlier ones: each rule's own severity, then the configuration, then the
  // command line.
  for (const Rule& r : Rules()) levels_[static_cast<std::size_t>(r.id)] = r.severity;
  if (config != nullptr)
    for (const RuleSetting& s : config->rules) Set(s);
  for (const RuleSetting& s : command_line) Set(s);
  // Comes last, so it also silences warnings set on the command line; a rule raised to error stays
  // on.
  if (quiet)
    for (std::optional<Severity>& level : levels_)
      if (level == Severity::kWarning) level.reset();
}

// Order matters: "all=off" and then one rule at error leaves just that rule on, while the reverse
// turns everything off.
void RuleLevels::Set(const RuleSetting& setting) {
  for (const Rule& r : Rules()) {
    if (setting.rule && *setting.rule != r.id) continue;
    std::optional<Severity>& current = levels_[static_cast<std::size_t>(r.id)];
    switch (setting.level) {
      // LevelNamed never gives this level. A rule already on keeps the severity it was set to.
      case Level::kDefault:
        if (!current) current = r.severity;  // on again, at its own severity unless set
        break;
      case Level::kError:
        current = Severity::kError;
        break;
      case Level::kWarning:
        current = Severity::kWarning;
        break;
      case Level::kOff:
        current.reset();
        break;
    }
  }
}

RuleSet RuleLevels::On() const {
  RuleSet on = RuleSet::None();
  for (const Rule& r : Rules())
    if (Of(r.id)) on.Add(r.id);
  return on;
}

std::vector<Finding> RuleLevels::Apply(std::vector<Finding> findings) const {
  std::size_t kept = 0;
  for (Finding& f : findings) {
    const std::optional<Severity> level = Of(f.rule);
    if (!level) continue;
    // A finding in doubt stays a warning even where its rule is set to error.
    f.severity = f.in_doubt ? Severity::kWarning : *level;
    // Until a finding is dropped, source and target are the same element, and moving it onto
    // itself could lose its contents.
    if (&findings[kept] != &f) findings[kept] = std::move(f);
    ++kept;
  }
  findings.resize(kept);
  return findings;
}

// Joins the pattern files in order; an empty name stands for the built-in text.
std::string PatternSetText(const std::vector<std::string>& files, std::string_view builtin,
                           const std::function<std::string_view(const std::string&)>& text_of) {
  std::string text;
  for (const std::string& file : files) {
    // Without this, the last line of one file and the first of the next would merge into one
    // pattern.
    if (!text.empty() && !IsLineEnd(text.back())) text += "\r\n";
    text += file.empty() ? builtin : text_of(file);
  }
  return text;
}

FileSettings SettingsFor(const ConfigFile* config, const CommandLineChoices& choices) {
  FileSettings settings;
  settings.config = config;
  if (config != nullptr) {
    settings.encoding = config->encoding.value_or(settings.encoding);
    settings.column_unit = config->column_unit.value_or(settings.column_unit);
    settings.dialect = config->dialect.value_or(settings.dialect);
  }
  settings.encoding = choices.encoding.value_or(settings.encoding);
  settings.column_unit = choices.column_unit.value_or(settings.column_unit);
  settings.dialect = choices.dialect.value_or(settings.dialect);
  // A set named on the command line is the whole set; the file's lines then count for nothing.
  for (const bool tags : {true, false}) {
    std::vector<std::string>& files = tags ? settings.patterns.tags : settings.patterns.metas;
    const std::string& given = tags ? choices.tags : choices.metas;
    if (!given.empty()) {
      files = {given};
      continue;
    }
    if (config != nullptr) {
      files = tags ? config->extend_tags : config->extend_metas;
      const std::optional<std::string>& replaced = tags ? config->tags : config->metas;
      // The empty name is the built-in set, so extending with "x" alone gives {"x", ""}. The
      // extending lines come first because an earlier pattern line takes its bytes before a later
      // one.
      files.push_back(replaced.value_or(""));
    } else {
      files = {""};
    }
  }
  return settings;
}

// Command-line globs are matched against relative, the configuration's against the path below its
// own folder. A command-line list replaces the configuration's list of the same kind only, and
// exclusion beats inclusion.
bool WalkKeeps(const ConfigFile* config, const CommandLineChoices& choices, const std::string& path,
               const std::string& relative) {
  // A configuration file is none of the scripts.
  if (fs::path(path).filename() == kConfigFileName) return false;
  std::string below_config;
  if (config != nullptr && (config->include || config->exclude)) {
    std::error_code ec;
    below_config = fs::absolute(path, ec)
                       .lexically_relative(fs::absolute(config->folder, ec))
                       .generic_string();
  }
  const auto chooses = [](const std::vector<std::string>& globs, const std::string& file) {
    for (const std::string& glob : globs)
      if (GlobChooses(glob, file)) return true;
    return false;
  };
  // With no include list everything is included, but a configuration list that is present and
  // empty chooses nothing.
  bool included = true;
  if (!choices.include.empty())
    included = chooses(choices.include, relative);
  else if (config != nullptr && config->include)
    included = chooses(*config->include, below_config);
  if (!included) return false;
  if (!choices.exclude.empty()) return !chooses(choices.exclude, relative);
  if (config != nullptr && config->exclude) return !chooses(*config->exclude, below_config);
  return true;
}

}  // namespace ssp
