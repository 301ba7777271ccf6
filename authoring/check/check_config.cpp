#include "check_config.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "dialect.h"
#include "path_globs.h"

// toml++ header-only: the tool needs no shared library of it, on Linux or Windows.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace ssp {

namespace fs = std::filesystem;

std::optional<ColumnUnit> ColumnUnitNamed(std::string_view name) {
  if (name == "char") return ColumnUnit::kChar;
  if (name == "byte") return ColumnUnit::kByte;
  return std::nullopt;
}

bool IsDialectChoice(std::string_view name) {
  return name == "auto" || ssp::dialects::DialectNamed(name) != nullptr;
}

std::string DialectChoices() {
  std::string choices = "auto";
  const std::vector<std::string_view> names = ssp::dialects::DialectNames();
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

namespace {

bool IsRuleName(std::string_view name) {
  if (name == "all") return true;
  for (const Rule& r : Rules())
    if (name == r.name) return true;
  return false;
}

std::string RuleNameList() {
  std::string names = "all";
  for (const Rule& r : Rules()) names += std::string(", ") + r.name;
  return names;
}

// Reads one configuration, raising a ConfigError at the node where the fault is.
class ConfigReader {
 public:
  ConfigReader(const std::string& path) : path_(path) {
    config_.path = path;
    config_.folder = fs::path(path).parent_path();
  }

  ConfigFile Read(const toml::table& root) {
    for (const auto& [key, node] : root) {
      const std::string_view name = key.str();
      if (name == "encoding") {
        const std::string value = String(node, "encoding", "\"auto\", \"cp932\" or \"utf-8\"");
        config_.encoding = EncodingChoiceNamed(value);
        if (!config_.encoding)
          Fail(node, "encoding is \"" + value + "\"; write \"auto\", \"cp932\" or \"utf-8\"");
      } else if (name == "column-unit") {
        const std::string value = String(node, "column-unit", "\"char\" or \"byte\"");
        config_.column_unit = ColumnUnitNamed(value);
        if (!config_.column_unit)
          Fail(node, "column-unit is \"" + value + "\"; write \"char\" or \"byte\"");
      } else if (name == "dialect") {
        const std::string value = String(node, "dialect", DialectChoices().c_str());
        if (!IsDialectChoice(value))
          Fail(node, "dialect is \"" + value + "\"; write " + DialectChoices());
        config_.dialect = value;
      } else if (name == "include" || name == "exclude") {
        (name == "include" ? config_.include : config_.exclude) =
            Strings(node, std::string(name), "[\"**/*.txt\"]");
      } else if (name == "rules") {
        ReadRules(Table(node, "rules"));
      } else if (name == "patterns") {
        ReadPatterns(Table(node, "patterns"));
      } else if (name == "events") {
        ReadEvents(Table(node, "events"));
      } else {
        Fail(key,
             "unknown key \"" + std::string(name) +
                 "\"; the keys are encoding, column-unit, dialect, include, exclude and the tables "
                 "[rules], [patterns] and [events]");
      }
    }
    return std::move(config_);
  }

 private:
  template <typename Sourced>
  [[noreturn]] void Fail(const Sourced& where, const std::string& message) const {
    const toml::source_position at = where.source().begin;
    throw ConfigError(path_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                      ": " + message);
  }

  std::string String(const toml::node& node, const std::string& name, const char* values) const {
    const std::optional<std::string> value = node.value<std::string>();
    if (!node.is_string() || !value) Fail(node, name + " must be a string: " + values);
    return *value;
  }

  std::vector<std::string> Strings(const toml::node& node, const std::string& name,
                                   const char* example) const {
    const toml::array* array = node.as_array();
    if (array == nullptr)
      Fail(node, name + " must be a list of strings, such as " + name + " = " + example);
    std::vector<std::string> values;
    for (const toml::node& item : *array) {
      if (!item.is_string())
        Fail(item, name + " must be a list of strings, such as " + name + " = " + example);
      values.push_back(*item.value<std::string>());
    }
    return values;
  }

  const toml::table& Table(const toml::node& node, const std::string& name) const {
    const toml::table* table = node.as_table();
    if (table == nullptr) Fail(node, name + " must be a table: write [" + name + "] on a line");
    return *table;
  }

  void ReadRules(const toml::table& rules) {
    std::optional<Level> all;
    for (const auto& [key, node] : rules) {
      const std::string name(key.str());
      if (!IsRuleName(name))
        Fail(key, "\"" + name + "\" is no rule; the rules are " + RuleNameList());
      const std::string value = String(node, "rules." + name, "\"error\", \"warning\" or \"off\"");
      const std::optional<Level> level = LevelNamed(value);
      if (!level)
        Fail(node,
             "rules." + name + " is \"" + value + "\"; write \"error\", \"warning\" or \"off\"");
      if (name == "all")
        all = level;
      else
        config_.rules.emplace_back(name, *level);
    }
    if (all) config_.rules.insert(config_.rules.begin(), {"all", *all});
  }

  // A pattern file named in the configuration: relative to its folder, and readable.
  std::string PatternFile(const toml::node& node, const std::string& name) const {
    const std::string value = String(node, name, "the name of a pattern file");
    const fs::path file = config_.folder / value;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
      Fail(node, name + " names \"" + value + "\", which is no file (" + file.string() +
                     "); name a pattern file relative to the folder of " + path_);
    return file.string();
  }

  void ReadPatterns(const toml::table& patterns) {
    for (const auto& [key, node] : patterns) {
      const std::string name(key.str());
      if (name == "tags" || name == "metas") {
        (name == "tags" ? config_.tags : config_.metas) = PatternFile(node, "patterns." + name);
      } else if (name == "extend-tags" || name == "extend-metas") {
        const std::string full = "patterns." + name;
        const std::vector<std::string> values = Strings(node, full, "[\"my-tags.txt\"]");
        std::vector<std::string>& files =
            name == "extend-tags" ? config_.extend_tags : config_.extend_metas;
        const toml::array& items = *node.as_array();
        for (std::size_t i = 0; i < values.size(); ++i)
          files.push_back(PatternFile(*items.get(i), full));
      } else {
        Fail(key, "unknown key \"" + name +
                      "\" in [patterns]; the keys are tags, metas (files that replace a built-in "
                      "set) and extend-tags, extend-metas (lists of files added before it)");
      }
    }
  }

  void ReadEvents(const toml::table& events) {
    for (const auto& [key, node] : events) {
      const std::string name(key.str());
      if (name != "handled")
        Fail(key, "unknown key \"" + name +
                      "\" in [events]; the key is handled (a list of events that a SAORI or "
                      "plug-in answers)");
      config_.handled_events = Strings(node, "events.handled", "[\"OnSaoriEvent\", \"OnPlugin*\"]");
    }
  }

  std::string path_;
  ConfigFile config_;
};

}  // namespace

ConfigFile ParseConfig(std::string_view text, const std::string& path) {
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    const toml::source_position at = e.source().begin;
    throw ConfigError(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                      ": " + std::string(e.description()) + " (the file must be TOML)");
  }
  return ConfigReader(path).Read(root);
}

ConfigFile LoadConfig(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw ConfigError("cannot read " + path + ": it is a folder; name a " +
                      std::string(kConfigFileName) + " file");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad())
    throw ConfigError("cannot read " + path + ": " +
                      std::error_code(errno, std::generic_category()).message());
  return ParseConfig(text.str(), path);
}

const ConfigFile* ConfigFinder::For(const fs::path& file) {
  std::error_code ec;
  fs::path folder = fs::absolute(file, ec).parent_path();
  std::vector<fs::path> seen;
  const ConfigFile* found = nullptr;
  while (true) {
    if (const auto known = by_folder_.find(folder); known != by_folder_.end()) {
      found = known->second;
      break;
    }
    seen.push_back(folder);
    const fs::path candidate = folder / kConfigFileName;
    if (fs::is_regular_file(candidate, ec)) {
      // Named as the user would name it: relative to the working folder when below it.
      const fs::path below = candidate.lexically_relative(fs::current_path(ec));
      const bool is_below = !ec && !below.empty() && *below.begin() != "..";
      loaded_.push_back(LoadConfig((is_below ? below : candidate).string()));
      found = &loaded_.back();
      break;
    }
    if (folder == folder.parent_path() || folder.empty()) break;  // the root
    folder = folder.parent_path();
  }
  for (const fs::path& f : seen) by_folder_[f] = found;
  return found;
}

std::optional<RuleSetting> ParseRuleSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string name(text.substr(0, equals));
  const std::optional<Level> level = LevelNamed(text.substr(equals + 1));
  if (!IsRuleName(name) || !level) return std::nullopt;
  return RuleSetting{name, *level};
}

std::string RuleSettingProblem(std::string_view text) {
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) of "'" + a temporary string.
  std::string quoted = "'";
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return quoted.append(text) + "' sets no level; write RULE=error, RULE=warning or RULE=off";
  const std::string_view name = text.substr(0, equals), level = text.substr(equals + 1);
  if (!IsRuleName(name))
    return quoted.append(name) + "' is no rule; the rules are " + RuleNameList();
  if (!LevelNamed(level))
    return quoted.append(level) + "' is no level; write error, warning or off";
  return {};
}

RuleLevels::RuleLevels(const ConfigFile* config, const std::vector<RuleSetting>& command_line,
                       bool quiet) {
  for (const Rule& r : Rules()) levels_[r.name] = r.severity;
  if (config != nullptr)
    for (const auto& [name, level] : config->rules) Set(name, level);
  for (const RuleSetting& s : command_line) Set(s.name, s.level);
  if (quiet)
    for (auto& [name, level] : levels_)
      if (level == Severity::kWarning) level.reset();
}

void RuleLevels::Set(std::string_view name, Level level) {
  for (const Rule& r : Rules()) {
    if (name != "all" && name != r.name) continue;
    std::optional<Severity>& current = levels_[r.name];
    switch (level) {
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

std::optional<Severity> RuleLevels::Of(std::string_view rule) const {
  const auto it = levels_.find(rule);
  return it == levels_.end() ? std::nullopt : it->second;
}

std::vector<Finding> RuleLevels::Apply(std::vector<Finding> findings) const {
  std::size_t kept = 0;
  for (Finding& f : findings) {
    // A rule that the table does not list keeps its severity.
    if (const auto it = levels_.find(f.rule); it != levels_.end()) {
      if (!it->second) continue;
      f.severity = f.in_doubt ? Severity::kWarning : *it->second;
    }
    if (&findings[kept] != &f) findings[kept] = std::move(f);
    ++kept;
  }
  findings.resize(kept);
  return findings;
}

std::string PatternSetText(const std::vector<std::string>& files, std::string_view builtin,
                           const std::function<std::string_view(const std::string&)>& text_of) {
  std::string text;
  for (const std::string& file : files) {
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
      files.push_back(replaced.value_or(""));
    } else {
      files = {""};
    }
  }
  return settings;
}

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
