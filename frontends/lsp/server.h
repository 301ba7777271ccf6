// The language server: JSON-RPC requests and notifications of the Language Server Protocol
// (3.17) answered over the authoring core. Documents are checked by CheckFileBytes, the function
// that `ssparse check` uses, so that the editor shows what the command line prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check_config.h"
#include "check_dialect.h"
#include "check_file.h"
#include "check_session.h"
#include "checker.h"
#include "documents.h"
#include "file_uri.h"
#include "json_rpc.h"
#include "protocol.h"

namespace ssp::lsp {

// The pattern lists and switches under which a script is parsed.
using ParseSetup = ssp::ParseSetup;

// The elements of a code page 932 script under setup (through the plug-in in ssparse, the
// engine in tests), as places in cp932. What it raises becomes a diagnostic of the document;
// its message is UTF-8.
using ParseScript = ssp::ParseScript;

struct ServerOptions {
  ParseScript parse;
  std::string builtin_tags, builtin_metas;  // code page 932: used where no file is set
  bool double_byte = true;  // the module steps over code page 932 double-byte characters
  std::string version;      // shown as serverInfo.version
};

// What the client may set, through initializationOptions or workspace/configuration (section
// "ssparse"); every key is optional, and each wins over what the document's ssparse.toml (the
// nearest one from its folder upwards, as `ssparse check` finds it) says:
//   scriptEncoding     "auto" | "cp932" | "utf-8": the code page the baseware gets the script in
//                      (auto: as ssparse.toml's encoding says the file is, else not code page
//                      932, where a character without a code page 932 form is no error)
//   tags, metas        pattern files, relative to the workspace root, that replace the set
//                      (default: ssparse.toml's [patterns], else the built-in sets)
//   noLeaveEscape      drop the backslash of \\ and \% (false)
//   escapeInvalidMeta  write a % that begins no meta word as \% (false)
//   warn, noWarn       rule names (or "all") turned on or off over ssparse.toml's [rules], as
//                      check's --warn and --no-warn
//   severity           rule name to "error" | "warning" | "information" | "hint": how its
//                      diagnostics are shown (the checker's severity at its level)
//   dialect            "auto" | "plain" | "yaya": how the document holds scripts, as check's
//                      --dialect (default: ssparse.toml's dialect, else auto: a dictionary that
//                      a YAYA ghost at or above it loads is read as YAYA with the ghost's other
//                      dictionaries (an open one's text, else its file's), any other file in that
//                      ghost is not checked, and a file in no ghost is one script)
//   maxPerFile         diagnostics published for one document, 0 for all (200)
struct Settings {
  ScriptCodePage script_code_page = ScriptCodePage::kSameAsFile;
  std::string tags_file, metas_file;
  bool leave_escape = true;
  bool escape_invalid_meta = false;
  std::vector<RuleSetting> rules;  // noWarn's rules off, then warn's on again
  // Each rule's severity in the protocol (1 error .. 4 hint), 0 where it is the finding's own.
  std::array<int, kRuleCount> severities{};
  std::optional<std::string> dialect;
  std::size_t max_per_file = 200;
};

// A token of a script in a dictionary: bytes of the document that are the script's own, all of
// one element.
struct ScriptToken {
  std::uint32_t offset, length;  // in the document's UTF-8 text
  std::uint32_t element;         // among the document's script elements; kNoScriptElement: text
  std::uint32_t at;              // where in the element's text the token begins
  std::uint8_t type;             // in the legend of semantic token types
};
inline constexpr std::uint32_t kNoScriptElement = 0xFFFFFFFF;

// A tag, meta word or error tag of a script in a dictionary, as hover describes it.
struct ScriptElement {
  std::string text;  // UTF-8, as the script holds it
  ElementKind kind;
  std::uint32_t begin = 0, end = 0;  // from its first token to its last in the document
  std::uint32_t script = 0;          // which script of the document it is in (they differ)
};

// A checker's edit offered as a quick fix for the diagnostic at range with the rule as code.
struct QuickFix {
  Range range;
  RuleId rule;
  Range edit;
  std::string new_text;
  std::string title;
  bool safe;        // what --fix applies: preferred
  Json diagnostic;  // as published: an action names it where the client sent none that matches
};

class Server {
 public:
  // send gets each framed message that the server writes.
  Server(ServerOptions options, std::function<void(const std::string&)> send);

  // Handles frames read together, in order, then checks every document they changed and
  // publishes its diagnostics once: changes that come faster than a check are coalesced. A
  // request that a $/cancelRequest among them names is answered with RequestCancelled.
  // Each frame's body and message are let go once handled, before the documents are checked.
  void HandleBatch(std::vector<Frame> frames);

  bool exited() const { return exited_; }
  // 0 after shutdown then exit, 1 after an exit without shutdown.
  int exit_code() const { return exit_code_; }

 private:
  struct OpenDocument {
    std::string uri;
    std::string text;  // UTF-8
    std::int64_t version = 0;
    bool analysed = false;   // spans and diagnostics are those of the text
    bool published = false;  // the diagnostics of the text were sent
    std::vector<ElementSpan> spans;
    // A document read as a dictionary: the tokens of its scripts in its order, and their elements.
    std::vector<ScriptToken> script_tokens;
    std::vector<ScriptElement> script_elements;
    std::vector<QuickFix> fixes;
    Json diagnostics;
    // The semantic tokens last sent for the whole document, and their result id: where a delta
    // request starts from.
    std::vector<std::uint32_t> tokens;
    std::string tokens_id;
  };

  void HandleMessage(const Json& message, const std::set<std::string>& cancelled);
  Json HandleRequest(const std::string& method, const Json& params);
  void HandleNotification(const std::string& method, const Json& params);
  void HandleResponse(const Json& message);

  Json Initialize(const Json& params);
  Json SemanticTokens(const Json& params, bool ranged);
  Json SemanticTokensDelta(const Json& params);
  // The semantic tokens of the document, or of those elements that reach into range.
  std::vector<std::uint32_t> TokenData(OpenDocument& open, std::optional<Range> range);
  Json Hover(const Json& params);
  // The hover of the element of a dictionary's script at offset of the document's text.
  Json ScriptHover(const OpenDocument& open, std::size_t offset);
  // What a ghost's shells add to the hover of a tag (none but for \s): where each shell defines
  // the surface that the character of scope shows, and its picture. Empty without shells.
  std::string SurfaceHover(const std::string& uri, std::size_t scope, std::string_view tag);
  // The hover of a method or interval word in a shell's definition file; null elsewhere.
  Json ShellWordHover(const OpenDocument& open, Position position);
  // The completions of a shell's definition file (method and interval words) or of an open
  // \s[ (the surfaces of the ghost's shells); none where neither is written.
  Json ShellCompletion(const OpenDocument& open, Position position, std::string_view line_before);
  Json Completion(const Json& params);
  Json CodeActions(const Json& params);
  // The ghost's events for the document at uri (null when it is in no ghost), and the
  // document's index among its dictionaries (none for another file of the ghost).
  struct EventsAt {
    const GhostEventsRead* ghost = nullptr;
    std::optional<std::size_t> dictionary;
  };
  EventsAt EventsFor(const std::string& uri);
  // The event named at position: a definition's name or a raise in a dictionary, a raising tag
  // in another script of the ghost; empty for none.
  std::string EventNameAt(OpenDocument& open, const EventsAt& at, Position position);
  Json Definition(const Json& params);
  Json References(const Json& params);
  Json DocumentSymbols(const Json& params);
  Json WorkspaceSymbols(const Json& params);
  std::size_t UnitsOf(std::string_view text) const;
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidClose(const Json& params);
  void DidSave(const Json& params);

  // The settings in object, over the current ones; raises ParamsError for a wrong-typed key.
  Settings SettingsFrom(const Json& object) const;
  void ApplySettings(Settings settings);
  void AskConfiguration();
  void WatchFiles(const std::string& id, const std::string& glob);

  // How the document at uri is checked: its ssparse.toml under the client's settings.
  struct DocumentSetup {
    FileSetup file;
    std::string config_error;  // why its ssparse.toml was left out; empty when it was not
  };
  DocumentSetup SetupFor(const std::string& uri);
  // The check session under the client's settings, made at its first use.
  CheckSession& Session();
  SessionOptions SessionOptionsNow() const;
  // The pattern files that the session read since the last call: each one watched (by its
  // name, where the client lets the server ask) and its own findings published on it; a file
  // that cannot be read is said, and stands for the built-in set.
  void PublishPatternFiles();
  // Whether uri names an ssparse.toml or a pattern file in use: a change to it re-checks.
  bool IsSettingsFile(std::string_view uri) const;
  // The configuration and pattern files read are remembered as they were then, so that a change
  // that no client reported is seen at the next message (Neovim 0.7 watches no files).
  void Remember(const std::string& path);
  bool SettingsFilesChanged() const;
  // Every ssparse.toml and pattern file read again, and every open document checked again.
  void ReloadSettingsFiles();

  // The open document at uri; an InvalidParams error when it is not open.
  OpenDocument& DocumentAt(std::string_view uri);
  void Analyse(OpenDocument& open);
  // Where the elements of a dictionary's scripts stand in open, for highlighting and hover.
  ScriptSpansTo ScriptSpansInto(OpenDocument& open);
  static Json NoteAtStart(int severity, std::string message);
  Json DiagnosticOf(const Finding& f, Position start, Position end) const;
  void PublishPending();
  void Publish(const std::string& uri, const Json& diagnostics, const Json& version);
  void Send(const Json& message) { send_(Framed(message)); }
  void ShowMessage(int type, const std::string& text);

  ServerOptions options_;
  std::function<void(const std::string&)> send_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  int exit_code_ = 1;
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  bool configuration_capable_ = false;
  std::string root_path_;
  bool watch_capable_ = false;  // the client watches files that the server names
  Settings settings_;
  std::optional<CheckSession> session_;
  std::size_t pattern_files_published_ = 0;          // of the session's pattern files
  std::map<std::string, std::string> pattern_uris_;  // of the pattern files read, by name
  // The texts of the open documents, by their paths as GhostFinder writes them, while one is
  // checked: the session reads them in place of their files.
  std::map<std::filesystem::path, std::string_view> open_texts_;
  std::set<std::string> watched_names_;  // of pattern files
  struct FileStamp {
    std::uintmax_t size;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
  };
  // A file's size and time of change; none when it cannot be read.
  static std::optional<FileStamp> StampOf(const std::string& path);
  std::map<std::string, std::optional<FileStamp>> settings_stamps_;  // by the path as named
  // The texts of the open documents, by their paths as GhostFinder writes them.
  std::map<std::filesystem::path, std::string_view> OpenTexts() const;
  // Drops the dictionary at uri from what the session keeps, so that its next use reads it;
  // true when it was kept.
  bool ForgetDictionary(std::string_view uri);
  std::map<std::string, OpenDocument, std::less<>> documents_;
  std::int64_t next_request_id_ = 1;
  std::uint64_t next_tokens_id_ = 1;
  std::set<std::int64_t> configuration_requests_;
};

// The path of a file: URI, and the file: URI of an absolute path, as the system writes paths.
inline std::optional<std::string> PathOfUri(std::string_view uri) { return PathOfFileUri(uri); }
inline std::string UriOfPath(std::string_view path) { return FileUriOfPath(path); }

// Runs the server on standard input and output until exit (or the end of the input); returns
// the exit status.
int RunStdio(ServerOptions options);

}  // namespace ssp::lsp
