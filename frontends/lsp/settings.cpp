#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "protocol.h"
#include "script_source.h"
#include "server.h"
#include "text_encoding.h"

namespace ssp::lsp {

namespace {

std::optional<ScriptCodePage> ScriptCodePageNamed(std::string_view name) {
  const std::optional<EncodingChoice> choice = EncodingChoiceNamed(name);
  if (!choice) return std::nullopt;
  return ScriptCodePageOf(*choice);
}

std::set<std::string> AllRules() {
  std::set<std::string> names;
  for (const Rule& r : Rules()) names.insert(r.name);
  return names;
}

// A regular file's bytes; none when it cannot be read (or is a device, which may never end).
std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

Settings Server::SettingsFrom(const Json& object) const {
  Settings s = settings_;
  if (!object.is_object()) BadParams("the settings must be an object");
  const auto string_of = [&](const char* key) -> const std::string* {
    const Json* v = OptionalField(object, key);
    if (v == nullptr) return nullptr;
    if (!v->is_string()) BadParams(std::string("setting \"") + key + "\" must be a string");
    return &v->get_ref<const std::string&>();
  };
  const auto bool_of = [&](const char* key, bool& to) {
    const Json* v = OptionalField(object, key);
    if (v == nullptr) return;
    if (!v->is_boolean()) BadParams(std::string("setting \"") + key + "\" must be true or false");
    to = v->get<bool>();
  };
  if (const std::string* name = string_of("scriptEncoding")) {
    const std::optional<ScriptCodePage> page = ScriptCodePageNamed(*name);
    if (!page)
      BadParams("setting \"scriptEncoding\": '" + *name +
                "' is no encoding; use auto, cp932 or utf-8");
    s.script_code_page = *page;
  }
  if (const std::string* tags = string_of("tags")) s.tags_file = *tags;
  if (const std::string* metas = string_of("metas")) s.metas_file = *metas;
  bool no_leave_escape = !s.leave_escape;
  bool_of("noLeaveEscape", no_leave_escape);
  s.leave_escape = !no_leave_escape;
  bool_of("escapeInvalidMeta", s.escape_invalid_meta);
  const std::set<std::string> all = AllRules();
  // The client sends its whole word on rules each time: it replaces the one before.
  if (OptionalField(object, "noWarn") != nullptr || OptionalField(object, "warn") != nullptr)
    s.rules.clear();
  for (const auto& [key, level] :
       {std::pair{"noWarn", Level::kOff}, std::pair{"warn", Level::kDefault}}) {
    const Json* list = OptionalField(object, key);
    if (list == nullptr) continue;
    if (!list->is_array()) BadParams(std::string("setting \"") + key + "\" must be an array");
    for (const Json& name : *list) {
      if (!name.is_string() || (name != "all" && !all.contains(name.get<std::string>())))
        BadParams(std::string("setting \"") + key + "\" holds " + name.dump() +
                  ", which is no rule");
      s.rules.push_back({name.get<std::string>(), level});
    }
  }
  if (const Json* severities = OptionalField(object, "severity")) {
    if (!severities->is_object()) BadParams("setting \"severity\" must be an object");
    for (const auto& [rule, name] : severities->items()) {
      if (!all.contains(rule))
        BadParams("setting \"severity\" names " + rule + ", which is no rule");
      const int level = name == "error"         ? 1
                        : name == "warning"     ? 2
                        : name == "information" ? 3
                        : name == "hint"        ? 4
                                                : 0;
      if (level == 0)
        BadParams("setting \"severity\": " + name.dump() + " for " + rule +
                  " is no severity; use error, warning, information or hint");
      s.severities[rule] = level;
    }
  }
  if (const std::string* dialect = string_of("dialect")) {
    if (!IsDialectChoice(*dialect))
      BadParams("setting \"dialect\": '" + *dialect + "' is no dialect; use " + DialectChoices());
    s.dialect = *dialect;
  }
  if (const Json* max = OptionalField(object, "maxPerFile"))
    s.max_per_file = UnsignedValue(*max, "maxPerFile");
  return s;
}

void Server::ApplySettings(Settings settings) {
  settings_ = std::move(settings);
  ReloadSettingsFiles();
}

void Server::ReloadSettingsFiles() {
  for (const auto& [path, file] : pattern_files_) Publish(file.uri, Json::array(), nullptr);
  pattern_files_.clear();
  configs_ = ConfigFinder();
  settings_stamps_.clear();
  for (auto& [uri, open] : documents_) open.analysed = open.published = false;
}

bool Server::IsSettingsFile(std::string_view uri) const {
  const std::optional<std::string> path = PathOfUri(uri);
  if (path && std::filesystem::path(*path).filename() == kConfigFileName) return true;
  return std::any_of(pattern_files_.begin(), pattern_files_.end(),
                     [&](const auto& file) { return file.second.uri == uri; });
}

std::optional<Server::FileStamp> Server::StampOf(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return FileStamp{size, time};
}

void Server::Remember(const std::string& path) {
  if (!settings_stamps_.contains(path)) settings_stamps_[path] = StampOf(path);
}

bool Server::SettingsFilesChanged() const {
  return std::any_of(settings_stamps_.begin(), settings_stamps_.end(),
                     [](const auto& known) { return StampOf(known.first) != known.second; });
}

Server::DocumentSetup Server::SetupFor(const std::string& uri) {
  const ConfigFile* config = nullptr;
  std::string config_error;
  if (const std::optional<std::string> path = PathOfUri(uri)) {
    try {
      config = configs_.For(*path);
      if (config != nullptr) Remember(config->path);
    } catch (const ConfigError& e) {
      config_error = e.what();
    }
  }
  CommandLineChoices choices;
  choices.dialect = settings_.dialect;
  for (const bool tags : {true, false}) {
    const std::string& name = tags ? settings_.tags_file : settings_.metas_file;
    if (name.empty()) continue;
    std::filesystem::path path(name);
    if (path.is_relative() && !root_path_.empty()) path = std::filesystem::path(root_path_) / path;
    (tags ? choices.tags : choices.metas) = path.string();
  }
  DocumentSetup setup{SettingsFor(config, choices),
                      RuleLevels(config, settings_.rules, false),
                      {},
                      settings_.script_code_page,
                      std::move(config_error)};
  // The editor holds the text as Unicode: ssparse.toml's encoding says what the file is.
  if (setup.script_code_page == ScriptCodePage::kSameAsFile)
    setup.script_code_page = ScriptCodePageOf(setup.file.encoding);
  setup.parse.leave_escape = settings_.leave_escape;
  setup.parse.escape_invalid_meta = settings_.escape_invalid_meta;
  setup.parse.tags =
      PatternSetText(setup.file.patterns.tags, options_.builtin_tags,
                     [&](const std::string& path) { return PatternText(path, true, setup); });
  setup.parse.metas =
      PatternSetText(setup.file.patterns.metas, options_.builtin_metas,
                     [&](const std::string& path) { return PatternText(path, false, setup); });
  return setup;
}

std::string_view Server::PatternText(const std::string& path, bool tags,
                                     const DocumentSetup& setup) {
  if (const auto known = pattern_files_.find(path); known != pattern_files_.end())
    return known->second.cp932;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  PatternFile& file = pattern_files_[path];
  Remember(path);
  file.uri = UriOfPath(absolute);
  const std::string name = std::filesystem::path(absolute).filename().string();
  if (watch_capable_ && watched_names_.insert(name).second)
    WatchFiles("ssparse-patterns-" + name, "**/" + name);
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    ShowMessage(1,
                "ssparse: cannot read the pattern file " + absolute + "; the built-in set is used");
    file.cp932 = tags ? options_.builtin_tags : options_.builtin_metas;
    return file.cp932;
  }
  std::vector<EncodingProblem> problems;
  const SourceText source = DecodeSource(*bytes, setup.file.encoding, problems);
  file.cp932 = std::string(source.Cp932());
  // The pattern file's own findings, as check reports them, on the file.
  const std::vector<Finding> findings = setup.levels.Apply(CheckPatternFile(source, tags));
  Json diagnostics = Json::array();
  PositionWalker walker(source.file, encoding_);
  for (const Finding& f : findings) {
    const Position start = walker.At(f.offset);
    Position end = start;
    end.character += 1;
    diagnostics.push_back(DiagnosticOf(f, start, end));
  }
  Publish(file.uri, diagnostics, nullptr);
  return file.cp932;
}

void Server::WatchFiles(const std::string& id, const std::string& glob) {
  const Json watchers = Json::array({Json{{"globPattern", glob}}});
  Send(Request(
      next_request_id_++, "client/registerCapability",
      Json{{"registrations", Json::array({Json{{"id", id},
                                               {"method", "workspace/didChangeWatchedFiles"},
                                               {"registerOptions", {{"watchers", watchers}}}}})}}));
}

void Server::AskConfiguration() {
  const std::int64_t id = next_request_id_++;
  configuration_requests_.insert(id);
  Send(Request(id, "workspace/configuration",
               Json{{"items", Json::array({Json{{"section", "ssparse"}}})}}));
}

}  // namespace ssp::lsp
