/*
 * Turns the TOML text of a configuration into a ConfigFile, or throws a ConfigError that names the
 * path and, for faults in the content, the line and column. LoadConfig reads the bytes and hands
 * them to ParseConfig, which builds the TOML tree and passes its root to a ConfigReader. The
 * reader walks the tree, checks key names and value types, and collects the results in one
 * ConfigFile member. The first fault ends the run, so a caller gets a whole configuration or none.
 */
#include "check_config.h"

#include <fstream>
#include <sstream>
#include <system_error>

// toml++ header-only: the tool needs no shared library of it, on Linux or Windows.
#define TOML_HEADER_ONLY 1
// Must be defined before toml.hpp is included. Only parsing is used here, so the code that writes
// TOML is left out.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace ssp {

namespace fs = std::filesystem;

namespace {

// Reads one configuration, raising a ConfigError at the node where the fault is.
class ConfigReader {
 public:
  // The folder is the base for pattern files: "conf/check.toml" gives "conf", while a bare
  // "check.toml" gives an empty path, so its pattern files resolve against the working directory.
  ConfigReader(const std::string& path) : path_(path) {
    config_.path = path;
    config_.folder = fs::path(path).parent_path();
  }

  // Call once per reader, since the result is moved out at the end. Keys that are absent leave
  // their fields as ConfigFile initialises them.
  ConfigFile Read(const toml::table& root) {
    // toml++ iterates a table in sorted key order, not file order, so of two faults the one
    // reported need not be the higher in the file.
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
    // config_ is a member, so without std::move the return would copy it.
    return std::move(config_);
  }

 private:
  // Accepts a key as well as a node: an unknown name is reported at the key, a bad value at the
  // value. It never returns, which lets callers use a checked pointer or optional right after it.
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

  // A wrong item is reported at its own position, not at the start of the list. An empty list is
  // accepted and gives an empty vector.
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

  // The reference points into the parsed tree, so it is valid only while the root table in
  // ParseConfig lives.
  const toml::table& Table(const toml::node& node, const std::string& name) const {
    const toml::table* table = node.as_table();
    if (table == nullptr) Fail(node, name + " must be a table: write [" + name + "] on a line");
    return *table;
  }

  void ReadRules(const toml::table& rules) {
    // Held back until the loop ends, because the key "all" can sort after some rule names.
    std::optional<Level> all;
    for (const auto& [key, node] : rules) {
      const std::string name(key.str());
      if (name != "all" && !RuleNamed(name)) Fail(key, UnknownRuleMessage(name));
      const std::string value = String(node, "rules." + name, "\"error\", \"warning\" or \"off\"");
      const std::optional<Level> level = LevelNamed(value);
      if (!level)
        Fail(node,
             "rules." + name + " is \"" + value + "\"; write \"error\", \"warning\" or \"off\"");
      if (name == "all")
        all = level;
      else
        config_.rules.push_back(*RuleSettingNamed(name, *level));
    }
    // The general level goes in front of the named ones, with nullopt in place of a rule: all =
    // "off" plus one rule at "error" gives the list {nullopt, off}, {that rule, error}.
    if (all) config_.rules.insert(config_.rules.begin(), RuleSetting{std::nullopt, *all});
  }

  // A pattern file named in the configuration: relative to its folder, and readable.
  std::string PatternFile(const toml::node& node, const std::string& name) const {
    const std::string value = String(node, name, "the name of a pattern file");
    // An absolute value replaces the folder, as the path operator / defines.
    const fs::path file = config_.folder / value;
    std::error_code ec;
    // With the error_code overload a failed lookup yields false instead of a filesystem exception,
    // so it too ends in a ConfigError with a position.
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
        // Strings has already proved that the node is an array and returned one value per item, so
        // index i means the same entry in both, and a missing file is reported at its own item.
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

// The text is not read from path here; path supplies the prefix of messages and the folder for
// pattern files.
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
  // On Linux a folder can be opened as a stream and fail only when read, so it is caught first
  // with a clearer message.
  if (fs::is_directory(path, ec))
    throw ConfigError("cannot read " + path + ": it is a folder; name a " +
                      std::string(kConfigFileName) + " file");
  // Binary mode keeps Windows from translating line ends, so the parser sees the bytes as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // For an empty file this sets the fail bit on text, not on in, so the file passes the check
  // below and parses as an empty table.
  if (in) text << in.rdbuf();
  if (!in || in.bad())
    throw ConfigError("cannot read " + path + ": " +
                      std::error_code(errno, std::generic_category()).message());
  return ParseConfig(text.str(), path);
}

}  // namespace ssp
