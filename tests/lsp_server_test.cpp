// The language server driven as a client drives it, message by message: framing and protocol
// errors, diagnostics that agree with the checker at the right place in either position
// encoding, coalesced changes, settings, code actions, semantic tokens, hover and completion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "SsParser.h"
#include "builtin_elements.h"
#include "builtin_patterns.h"
#include "check_config.h"
#include "check_dialect.h"
#include "check_file.h"
#include "code_pages.h"
#include "finding_places.h"
#include "json_rpc.h"
#include "server.h"

namespace {

using ssp::Element;
using ssp::ElementKind;
using ssp::lsp::Json;

// The engine in place of the plug-in, stepping over code page 932 double-byte characters.
std::vector<Element> EngineElements(std::string_view cp932, const ssp::lsp::ParseSetup& setup) {
  static const TSsLeadBytes kLeadBytes = ssp::language::LeadBytesOfCodePage(932);
  return ssp::test_support::EngineElements<Element>(
      std::string(cp932), kLeadBytes,
      {setup.tags, setup.metas, setup.leave_escape, setup.escape_invalid_meta});
}

const char* const kUri = "file:///work/talk.txt";

// A server and what it wrote, read back as messages.
class Session {
 public:
  Session()
      : server_({.parse =
                     [](std::string_view cp932, const ssp::lsp::ParseSetup& setup) {
                       return ssp::ScriptElements::From(cp932, EngineElements(cp932, setup));
                     },
                 .builtin_tags = ssp::kBuiltinTags,
                 .builtin_metas = ssp::kBuiltinMetas,
                 .double_byte = true,
                 .version = "test"},
                [this](const std::string& framed) { reader_.Feed(framed); }) {}

  // Handles the raw frames as one batch and returns every message the server wrote for them.
  std::vector<Json> Raw(const std::vector<ssp::lsp::Frame>& frames) {
    server_.HandleBatch(frames);
    std::vector<Json> out;
    while (std::optional<ssp::lsp::Frame> f = reader_.Next()) out.push_back(Json::parse(f->body));
    return out;
  }
  std::vector<Json> Batch(const std::vector<Json>& messages) {
    std::vector<ssp::lsp::Frame> frames;
    for (const Json& m : messages) frames.push_back({false, m.dump()});
    return Raw(frames);
  }
  std::vector<Json> Send(const Json& message) { return Batch({message}); }
  // The diagnostics published for the document at uri when it is opened with text.
  Json OpenAt(const std::string& uri, const std::string& text) {
    return DiagnosticsIn(Send(Notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "sakura-script"}, {"version", 1}, {"text", text}}}})));
  }

  // The result of a request (null when it was answered with an error).
  Json Call(const std::string& method, Json params) {
    for (const Json& m : Send(Request(method, std::move(params))))
      if (m.contains("id") && m["id"] == next_id_ - 1) return m.value("result", Json());
    return Json();
  }
  Json Request(const std::string& method, Json params) {
    return {{"jsonrpc", "2.0"}, {"id", next_id_++}, {"method", method}, {"params", params}};
  }

  void Initialize(Json capabilities = Json::object(), Json options = Json::object()) {
    Call("initialize", {{"capabilities", capabilities}, {"initializationOptions", options}});
    Send(Notify("initialized", Json::object()));
  }
  // The diagnostics published for kUri by the messages that open text.
  Json Open(const std::string& text) { return OpenAt(kUri, text); }

  bool exited() const { return server_.exited(); }
  int exit_code() const { return server_.exit_code(); }

  static Json Notify(const std::string& method, Json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  }
  static Json DiagnosticsIn(const std::vector<Json>& messages) {
    Json found;
    for (const Json& m : messages)
      if (m.value("method", "") == "textDocument/publishDiagnostics") found = m["params"];
    return found;
  }

 private:
  ssp::lsp::Server server_;
  ssp::lsp::MessageReader reader_;
  int next_id_ = 1;
};

// "LINE:CHARACTER-LINE:CHARACTER code" of each diagnostic.
std::vector<std::string> Placed(const Json& published) {
  std::vector<std::string> out;
  for (const Json& d : published["diagnostics"]) {
    const Json& r = d["range"];
    out.push_back(r["start"]["line"].dump() + ":" + r["start"]["character"].dump() + "-" +
                  r["end"]["line"].dump() + ":" + r["end"]["character"].dump() + " " +
                  d.value("code", ""));
  }
  return out;
}

const Json kUtf8Client{{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}};

TEST(LspServerTest, ProtocolErrorsAreAnsweredAndReadingGoesOn) {
  Session s;
  const auto error_of = [](const std::vector<Json>& out) {
    return out.size() == 1 && out[0].contains("error") ? out[0]["error"]["code"].get<int>() : 0;
  };
  EXPECT_EQ(error_of(s.Raw({{true, ""}})), -32700);
  EXPECT_EQ(error_of(s.Raw({{false, "{\"jsonrpc\":"}})), -32700);
  EXPECT_EQ(error_of(s.Send(s.Request("textDocument/hover", Json::object()))), -32002);
  s.Initialize();
  EXPECT_EQ(error_of(s.Send(s.Request("no/such", Json::object()))), -32601);
  EXPECT_EQ(error_of(s.Send(s.Request("textDocument/hover", Json::object()))), -32602);
  // A request cancelled in the same batch is answered with RequestCancelled.
  const Json request = s.Request("textDocument/hover", Json::object());
  const std::vector<Json> out =
      s.Batch({request, Session::Notify("$/cancelRequest", {{"id", request["id"]}})});
  EXPECT_EQ(error_of(out), -32800);
  s.Call("shutdown", nullptr);
  s.Send(Session::Notify("exit", nullptr));
  EXPECT_TRUE(s.exited());
  EXPECT_EQ(s.exit_code(), 0);

  Session t;
  t.Initialize();
  t.Send(Session::Notify("exit", nullptr));
  EXPECT_EQ(t.exit_code(), 1);
}

// The server checks what `ssparse check` checks: the same findings, rules and messages.
TEST(LspServerTest, DiagnosticsAreTheCheckersFindings) {
  std::ifstream in(SSP_LSP_FIXTURE, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ssp::FileCheck check =
      ssp::CheckFileBytes(text, {.input_encoding = ssp::EncodingChoice::kUtf8, .switches = {}},
                          [](std::string_view cp932) {
                            return EngineElements(cp932, {ssp::kBuiltinTags, ssp::kBuiltinMetas});
                          });
  Session s;
  s.Initialize();
  const Json published = s.Open(text);
  ASSERT_EQ(published["diagnostics"].size(), check.findings.size());
  ASSERT_FALSE(check.findings.empty());
  for (std::size_t i = 0; i < check.findings.size(); ++i) {
    const Json& d = published["diagnostics"][i];
    const ssp::Finding& f = check.findings[i];
    EXPECT_EQ(d["code"], ssp::RuleName(f.rule));
    EXPECT_EQ(d["message"], f.message);
    EXPECT_EQ(d["source"], "ssparse");
    EXPECT_EQ(d["severity"], f.severity == ssp::Severity::kError ? 1 : 2);
    EXPECT_EQ(d["range"]["start"]["line"], ssp::test_support::PlaceOf(check.source, f).at.line - 1);
  }
}

TEST(LspServerTest, RangesCountTheAgreedUnitsAfterWideCharactersAndEveryLineEnd) {
  struct Case {
    const char* text;
    bool utf8;
    std::vector<std::string> placed;
  };
  const Case kCases[] = {
      // An emoji is two UTF-16 units and four UTF-8 bytes; あ one unit and three bytes.
      {"\xf0\x9f\x98\x80\xe3\x81\x82\\y", false, {"0:3-0:5 unknown-tag"}},
      {"\xf0\x9f\x98\x80\xe3\x81\x82\\y", true, {"0:7-0:9 unknown-tag"}},
      {"a\r\n\\y\rb\\k\n%xyz",
       false,
       {"1:0-1:2 unknown-tag", "2:1-2:3 unknown-tag", "3:0-3:4 unknown-meta"}},
      // A code page 932 character whose trail byte is 0x5C does not begin a tag.
      {"\xe8\xa1\xa8\\y", false, {"0:1-0:3 unknown-tag"}},
      // A stray backslash before a character covers the character whole: 真 is one UTF-16 unit
      // and three UTF-8 bytes, an emoji two units and four bytes.
      {"\\h\\\xe7\x9c\x9f\xe7\x83\xad", false, {"0:2-0:4 unknown-tag"}},
      {"\\h\\\xe7\x9c\x9f\xe7\x83\xad", true, {"0:2-0:6 unknown-tag"}},
      {"\\\xf0\x9f\x98\x80", false, {"0:0-0:3 unknown-tag"}},
  };
  for (const Case& c : kCases) {
    Session s;
    s.Initialize(c.utf8 ? kUtf8Client : Json::object());
    EXPECT_EQ(Placed(s.Open(c.text)), c.placed) << c.text;
  }
  Session s;
  s.Initialize();
  EXPECT_EQ(s.Open("\\\xe7\x9c\x9f")["diagnostics"][0]["message"],
            "\\\xe7\x9c\x9f is not a known tag; to show the backslash as text, write "
            "\\\\\xe7\x9c\x9f");
}

TEST(LspServerTest, ChangesAreCoalescedAndCloseClearsTheDiagnostics) {
  Session s;
  s.Initialize();
  s.Open("\\h\\s[0]");
  // Text inserted at a character of the first line.
  const auto change = [](int version, int character, const char* text) {
    const Json at{{"line", 0}, {"character", character}};
    const Json edit{{"range", {{"start", at}, {"end", at}}}, {"text", text}};
    return Session::Notify("textDocument/didChange",
                           {{"textDocument", {{"uri", kUri}, {"version", version}}},
                            {"contentChanges", Json::array({edit})}});
  };
  const std::vector<Json> out = s.Batch({change(2, 2, "\\y"), change(3, 0, "\\k")});
  ASSERT_EQ(out.size(), 1u);
  const Json published = Session::DiagnosticsIn(out);
  EXPECT_EQ(published["version"], 3);
  EXPECT_EQ(Placed(published),
            (std::vector<std::string>{"0:0-0:2 unknown-tag", "0:4-0:6 unknown-tag"}));
  const Json closed = Session::DiagnosticsIn(
      s.Send(Session::Notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}})));
  EXPECT_EQ(closed["diagnostics"], Json::array());
}

TEST(LspServerTest, ACharacterWithoutACp932FormIsAFindingOnlyForACp932Script) {
  const std::string text = "\\h\xf0\x9f\x98\x80\\e\\y";
  Session unicode;
  unicode.Initialize();
  EXPECT_EQ(Placed(unicode.Open(text)), std::vector<std::string>{"0:6-0:8 unknown-tag"});
  // The settings also turn rules off and change how a rule's diagnostics are shown.
  Session cp932;
  cp932.Initialize(Json::object(), {{"scriptEncoding", "cp932"},
                                    {"noWarn", {"unknown-tag"}},
                                    {"severity", {{"encoding", "hint"}}}});
  const Json published = cp932.Open(text);
  EXPECT_EQ(Placed(published), std::vector<std::string>{"0:2-0:4 encoding"});
  EXPECT_EQ(published["diagnostics"][0]["severity"], 4);
}

TEST(LspServerTest, SettingsAskedOfTheClientRecheckOpenDocuments) {
  Session s;
  s.Call("initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}}});
  const std::vector<Json> asked = s.Send(Session::Notify("initialized", Json::object()));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "workspace/configuration");
  EXPECT_EQ(Placed(s.Open("\\y%xyz")),
            (std::vector<std::string>{"0:0-0:2 unknown-tag", "0:2-0:6 unknown-meta"}));
  const Json answer{{"jsonrpc", "2.0"},
                    {"id", asked[0]["id"]},
                    {"result", Json::array({{{"noWarn", {"unknown-meta"}}}})}};
  EXPECT_EQ(Placed(Session::DiagnosticsIn(s.Send(answer))),
            std::vector<std::string>{"0:0-0:2 unknown-tag"});
}

// A rule name the server does not know is said, with the nearest name, and changes nothing.
TEST(LspServerTest, AnUnknownRuleInTheSettingsIsShownWithTheNearestName) {
  struct Case {
    Json settings;
    const char* message;
  };
  const Case kCases[] = {
      {{{"noWarn", {"unknown-meta", "unknwn-tag"}}},
       "ssparse settings: setting \"noWarn\": unknown rule \"unknwn-tag\"; did you mean "
       "\"unknown-tag\"?"},
      {{{"warn", {"bogus"}}},
       "ssparse settings: setting \"warn\": unknown rule \"bogus\"; the rules are all, "
       "unknown-tag,"},
      {{{"severity", {{"open-sektion", "hint"}}}},
       "ssparse settings: setting \"severity\": unknown rule \"open-sektion\"; did you mean "
       "\"open-section\"?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.settings.dump());
    Session s;
    s.Call("initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}}});
    const std::vector<Json> asked = s.Send(Session::Notify("initialized", Json::object()));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Placed(s.Open("\\y%xyz")),
              (std::vector<std::string>{"0:0-0:2 unknown-tag", "0:2-0:6 unknown-meta"}));
    const Json answer{
        {"jsonrpc", "2.0"}, {"id", asked[0]["id"]}, {"result", Json::array({c.settings})}};
    std::string shown;
    for (const Json& m : s.Send(answer))
      if (m.value("method", "") == "window/showMessage") shown = m["params"]["message"];
    EXPECT_EQ(shown.substr(0, std::string(c.message).size()), c.message);
  }
}

// ssparse.toml found from the document's folder upwards, as check finds it: its rule levels,
// pattern files and encoding, under the client's settings; a change to it or to a pattern file
// in use re-checks the open documents.
TEST(LspServerTest, SsparseTomlSetsRulesPatternsAndEncodingAndItsChangesRecheck) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "ssparse_lsp_toml";
  fs::remove_all(folder);
  fs::create_directories(folder / "ghost");
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return ssp::lsp::UriOfPath((folder / name).string());
  };
  const std::string config = write("ssparse.toml",
                                   "[rules]\nunknown-meta = 'off'\n"
                                   "[patterns]\nextend-tags = ['my-tags.txt']\n");
  const std::string tags = write("my-tags.txt", "\\y\r\n");
  const std::string uri = ssp::lsp::UriOfPath((folder / "ghost" / "talk.txt").string());

  Session s;
  Json capabilities{{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  s.Call("initialize", {{"capabilities", capabilities}});
  const std::vector<Json> registered = s.Send(Session::Notify("initialized", Json::object()));
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]["method"], "client/registerCapability");
  EXPECT_EQ(
      registered[0]["params"]["registrations"][0]["registerOptions"]["watchers"][0]["globPattern"],
      "**/ssparse.toml");
  // The diagnostics of the document, and the URIs of everything published.
  const auto published = [&](const std::vector<Json>& out) {
    std::vector<std::string> placed;
    for (const Json& m : out)
      if (m.value("method", "") == "textDocument/publishDiagnostics") {
        if (m["params"]["uri"] != uri) {
          placed.push_back(m["params"]["uri"]);
          continue;
        }
        const std::vector<std::string> each = Placed(m["params"]);
        for (std::size_t i = 0; i < each.size(); ++i)
          placed.push_back(each[i] +
                           (m["params"]["diagnostics"][i]["severity"] == 2 ? " (warning)" : ""));
      }
    return placed;
  };
  const std::string text = "\\y\\k%xyz\xf0\x9f\x98\x80";
  const Json open = Session::Notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "sakura"}, {"version", 1}, {"text", text}}}});
  EXPECT_EQ(published(s.Send(open)), (std::vector<std::string>{tags, "0:2-0:4 unknown-tag"}));

  const auto changed = [](const std::string& file) {
    return Session::Notify("workspace/didChangeWatchedFiles",
                           {{"changes", Json::array({{{"uri", file}, {"type", 2}}})}});
  };
  write("ssparse.toml", "encoding = 'cp932'\n[rules]\nunknown-tag = 'warning'\n");
  EXPECT_EQ(published(s.Send(changed(config))),
            (std::vector<std::string>{tags, "0:0-0:2 unknown-tag (warning)",
                                      "0:2-0:4 unknown-tag (warning)",
                                      "0:4-0:8 unknown-meta (warning)", "0:8-0:10 encoding"}));
  // The client's settings win over the file's.
  EXPECT_EQ(
      published(s.Send(Session::Notify(
          "workspace/didChangeConfiguration",
          {{"settings", {{"ssparse", {{"noWarn", {"encoding", "unknown-meta"}}}}}}}))),
      (std::vector<std::string>{"0:0-0:2 unknown-tag (warning)", "0:2-0:4 unknown-tag (warning)"}));
  // A pattern file in use, saved, re-checks too.
  write("ssparse.toml", "[patterns]\ntags = 'my-tags.txt'\n");
  EXPECT_EQ(published(s.Send(
                Session::Notify("textDocument/didSave", {{"textDocument", {{"uri", config}}}}))),
            (std::vector<std::string>{tags, "0:2-0:4 unknown-tag"}));
  write("my-tags.txt", "\\k\r\n");
  EXPECT_EQ(published(s.Send(
                Session::Notify("textDocument/didSave", {{"textDocument", {{"uri", tags}}}}))),
            (std::vector<std::string>{tags, tags, "0:0-0:2 unknown-tag"}));
  // A change that no client reports is seen at the next message.
  write("ssparse.toml", "[rules]\nunknown-tag = 'off'\n");
  EXPECT_EQ(published(s.Send(Session::Notify("$/setTrace", {{"value", "off"}}))),
            (std::vector<std::string>{tags}));
  // A faulty ssparse.toml is said on the document, which is checked without it.
  write("ssparse.toml", "colour = 'red'\n");
  const std::vector<Json> out = s.Send(changed(config));
  EXPECT_EQ(published(out),
            (std::vector<std::string>{"0:0-0:0 ", "0:0-0:2 unknown-tag", "0:2-0:4 unknown-tag"}));
  const Json faulty = Session::DiagnosticsIn(out)["diagnostics"][0]["message"];
  EXPECT_NE(faulty.get<std::string>().find("ssparse.toml:1:1: unknown key \"colour\""),
            std::string::npos)
      << faulty;
  fs::remove_all(folder);
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ssp::ElementsOf BuiltinElements() {
  return [](std::string_view cp932) {
    return EngineElements(cp932, {ssp::kBuiltinTags, ssp::kBuiltinMetas});
  };
}

// A dictionary that the fixture's YAYA ghost loads is read as check reads it, with the ghost's
// other dictionaries: the same findings, at the places of their text in the document, also for
// a code page 932 dictionary that the editor holds as Unicode.
TEST(LspServerTest, AGhostsDictionaryHasChecksFindings) {
  namespace fs = std::filesystem;
  const fs::path master = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master";
  ssp::GhostFinder ghosts;
  const ssp::FoundGhost* ghost = ghosts.For(master / "yaya.txt").ghost;
  ASSERT_NE(ghost, nullptr);
  std::vector<ssp::dialects::Dictionary> dictionaries;
  for (const auto& f : ghost->files.loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  const std::vector<ssp::FileCheck> checks =
      ssp::CheckDictionaries(*ghost->dialect, dictionaries, {}, BuiltinElements());
  const ssp::RuleLevels levels(nullptr, {}, false);
  std::size_t found = 0;
  Session s;
  s.Initialize();
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const ssp::SourceText& source = checks[k].source;
    SCOPED_TRACE(dictionaries[k].path);
    const std::string text = source.Utf8At(0, source.file.size());
    const Json published = s.OpenAt(ssp::lsp::UriOfPath(dictionaries[k].path), text);
    const std::vector<ssp::Finding> findings = levels.Apply(checks[k].findings);
    ASSERT_EQ(published["diagnostics"].size(), findings.size()) << published.dump();
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const Json& d = published["diagnostics"][i];
      const ssp::Finding& f = findings[i];
      EXPECT_EQ(d["code"], ssp::RuleName(f.rule));
      EXPECT_EQ(d["message"], f.message);
      EXPECT_EQ(d["range"]["start"]["line"], ssp::test_support::PlaceOf(source, f).at.line - 1);
      const auto offset = [&](const char* end) {
        return ssp::lsp::OffsetOf(text, {d["range"][end]["line"], d["range"][end]["character"]},
                                  ssp::lsp::PositionEncoding::kUtf16);
      };
      EXPECT_EQ(text.substr(offset("start"), offset("end") - offset("start")), f.text);
    }
    found += findings.size();
  }
  EXPECT_GE(found, 8u);
  // The open text stands for the file: a tag typed into the code page 932 dictionary is found,
  // and the ghost's own %トマト (defined there) is still no meta word.
  const fs::path kana = master / "talk" / "kana.txt";
  std::string text = ssp::DecodeSource(ReadAll(kana), ssp::EncodingChoice::kCp932, "")
                         .Utf8At(0, static_cast<std::size_t>(fs::file_size(kana)));
  text.insert(text.find("\\e"), "\\y");
  EXPECT_EQ(Placed(s.OpenAt(ssp::lsp::UriOfPath(kana.string()), text)),
            std::vector<std::string>{"6:8-6:10 unknown-tag"});
}

// The ghost's other dictionaries are kept from one change to the next and read again when they
// may have changed: a different size or time of change, a notification that names the file, the
// file opened or closed in the editor (whose text stands for it while it is open). b.dic's
// function usernam makes a.dic's %usernam no meta word; without it, it is a misspelt one.
TEST(LspServerTest, AGhostsOtherDictionariesAreReadAgainWhenTheyMayHaveChanged) {
  namespace fs = std::filesystem;
  const fs::path master = fs::path(testing::TempDir()) / "ssparse_lsp_kept_dictionaries";
  fs::remove_all(master);
  fs::create_directories(master / "dic");
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(master / name, std::ios::binary) << text;
  };
  write("descript.txt", "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n");
  write("yaya.txt", "charset, UTF-8\ndic, dic/a.dic\ndic, dic/b.dic\n");
  const std::string a_text = "OnBoot\n{\n\t\"\\h%usernam\\e\"\n}\n";
  const std::string defines = "usernam\n{\n\t\"x\"\n}\n";
  const std::string defines_not = "usernax\n{\n\t\"x\"\n}\n";  // the same size
  write("dic/a.dic", a_text);
  write("dic/b.dic", defines);
  const std::string a = ssp::lsp::UriOfPath((master / "dic" / "a.dic").string());
  const std::string b = ssp::lsp::UriOfPath((master / "dic" / "b.dic").string());
  const std::vector<std::string> misspelt{"2:4-2:12 unknown-meta"}, none;

  Session s;
  s.Initialize();
  EXPECT_EQ(Placed(s.OpenAt(a, a_text)), none);
  int version = 1;
  const auto change_a = [&] {
    return Placed(Session::DiagnosticsIn(s.Send(Session::Notify(
        "textDocument/didChange", {{"textDocument", {{"uri", a}, {"version", ++version}}},
                                   {"contentChanges", Json::array({{{"text", a_text}}})}}))));
  };
  // Of the same size and time of change: what was read stands, until a notification names it.
  const fs::file_time_type time = fs::last_write_time(master / "dic" / "b.dic");
  write("dic/b.dic", defines_not);
  fs::last_write_time(master / "dic" / "b.dic", time);
  EXPECT_EQ(change_a(), none);
  EXPECT_EQ(Placed(Session::DiagnosticsIn(s.Send(Session::Notify(
                "workspace/didChangeWatchedFiles", {{"changes", {{{"uri", b}, {"type", 2}}}}})))),
            misspelt);
  write("dic/b.dic", defines);
  fs::last_write_time(master / "dic" / "b.dic", time);
  EXPECT_EQ(change_a(), misspelt);
  s.Send(Session::Notify("textDocument/didSave", {{"textDocument", {{"uri", b}}}}));
  EXPECT_EQ(change_a(), none);
  // Of another size: read again at the next change.
  write("dic/b.dic", defines_not + "\n");
  EXPECT_EQ(change_a(), misspelt);
  // Open, its text stands for the file; closed, the file is read again.
  s.OpenAt(b, defines);
  EXPECT_EQ(change_a(), none);
  s.Send(Session::Notify("textDocument/didClose", {{"textDocument", {{"uri", b}}}}));
  EXPECT_EQ(change_a(), misspelt);
  fs::remove_all(master);
}

// How a document outside that ghost is read: as one script, or as a YAYA dictionary when the
// settings say so; a file of the ghost that it does not load is not checked, with a note.
TEST(LspServerTest, TheDialectSettingChoosesHowADocumentIsRead) {
  // A YAYA comment is no script.
  const std::string dictionary = "OnBoot\n{\n\t\"\\h\\y\" // \\k\n}\n";
  Session plain;
  plain.Initialize();
  EXPECT_EQ(Placed(plain.Open(dictionary)),
            (std::vector<std::string>{"2:4-2:6 unknown-tag", "2:11-2:13 unknown-tag"}));
  Session yaya;
  yaya.Initialize(Json::object(), {{"dialect", "yaya"}});
  EXPECT_EQ(Placed(yaya.Open(dictionary)), std::vector<std::string>{"2:4-2:6 unknown-tag"});
  // ssparse.toml's dialect, as check reads it.
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "ssparse_lsp_dialect";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "ssparse.toml", std::ios::binary) << "dialect = 'yaya'\n";
  Session configured;
  configured.Initialize();
  EXPECT_EQ(Placed(configured.OpenAt(ssp::lsp::UriOfPath((folder / "a.dic").string()), dictionary)),
            std::vector<std::string>{"2:4-2:6 unknown-tag"});
  fs::remove_all(folder);
  const std::string backup =
      (std::filesystem::path(SSP_YAYA_FIXTURES) / "ghost" / "master" / "dic" / "backup.dic")
          .string();
  Session ghost;
  ghost.Initialize();
  const Json not_loaded = ghost.OpenAt(ssp::lsp::UriOfPath(backup), "\\y");
  ASSERT_EQ(not_loaded["diagnostics"].size(), 1u);
  EXPECT_EQ(not_loaded["diagnostics"][0]["severity"], 3);
  EXPECT_NE(not_loaded["diagnostics"][0]["message"].get<std::string>().find("does not load"),
            std::string::npos);
  // A file of the ghost that holds no script gets no note that it is not checked.
  const std::string descript =
      (std::filesystem::path(SSP_YAYA_FIXTURES) / "ghost" / "master" / "descript.txt").string();
  EXPECT_EQ(ghost.OpenAt(ssp::lsp::UriOfPath(descript), "charset,UTF-8\n")["diagnostics"].size(),
            0u);
  // Under a dialect chosen for it, such a file is read on its own.
  Session chosen;
  chosen.Initialize(Json::object(), {{"dialect", "yaya"}});
  EXPECT_EQ(Placed(chosen.OpenAt(ssp::lsp::UriOfPath(backup), dictionary)),
            std::vector<std::string>{"2:4-2:6 unknown-tag"});
}

TEST(LspServerTest, QuickFixesAreTheCheckersEdits) {
  Session s;
  s.Initialize();
  const Json diagnostics =
      s.Open("\xf0\x9f\x98\x80\\y%xyz\\_w[100\\e \xef\xbc\xbcn")["diagnostics"];
  const Json actions =
      s.Call("textDocument/codeAction", {{"textDocument", {{"uri", kUri}}},
                                         {"range", diagnostics[0]["range"]},
                                         {"context", {{"diagnostics", diagnostics}}}});
  struct Case {
    const char* title;
    const char* new_text;
    int from, to;  // UTF-16 characters of line 0, after the emoji's two
    bool preferred;
  };
  const Case kCases[] = {
      {"Write \\\\y", "\\", 2, 2, true},
      {"Write \\%xyz", "\\", 4, 4, true},
      {"Write [100]", "]", 15, 15, true},
      // The full-width backslash made a tag changes what the script does: offered only.
      {"Write \\", "\\", 18, 19, false},
  };
  ASSERT_EQ(actions.size(), std::size(kCases)) << actions.dump();
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const Json& action = actions[i];
    SCOPED_TRACE(action.dump());
    EXPECT_EQ(action["title"], c.title);
    EXPECT_EQ(action["isPreferred"], c.preferred);
    EXPECT_EQ(action["diagnostics"][0], diagnostics[i]);
    const Json edit = action["edit"]["changes"][kUri][0];
    EXPECT_EQ(edit["newText"], c.new_text);
    EXPECT_EQ(edit["range"]["start"], (Json{{"line", 0}, {"character", c.from}}));
    EXPECT_EQ(edit["range"]["end"], (Json{{"line", 0}, {"character", c.to}}));
  }
}

// Each semantic token as "LINE:CHARACTER+LENGTH TYPE", decoded from the relative form.
std::vector<std::string> DecodedTokens(const Json& result) {
  static const char* const kTypes[] = {"tag", "meta", "error", "text", "parameter", "escape"};
  std::vector<std::string> out;
  std::size_t line = 0, character = 0;
  const Json& data = result["data"];
  for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
    const std::size_t dl = data[i], dc = data[i + 1];
    character = dl == 0 ? character + dc : dc;
    line += dl;
    out.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" +
                  data[i + 2].dump() + " " + kTypes[data[i + 3].get<int>()]);
  }
  return out;
}

TEST(LspServerTest, SemanticTokensComeFromTheParse) {
  Session s;
  s.Initialize();
  s.Open("\\s[10]hi\\\\%username\\y\n\\h");
  const auto decoded = DecodedTokens;
  EXPECT_EQ(
      decoded(s.Call("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})),
      (std::vector<std::string>{"0:0+2 tag", "0:2+1 tag", "0:3+2 parameter", "0:5+1 tag",
                                "0:6+2 text", "0:8+2 escape", "0:10+9 meta", "0:19+2 error",
                                "1:0+2 tag"}));
  EXPECT_EQ(decoded(s.Call("textDocument/semanticTokens/range",
                           {{"textDocument", {{"uri", kUri}}},
                            {"range",
                             {{"start", {{"line", 1}, {"character", 0}}},
                              {"end", {{"line", 1}, {"character", 2}}}}}})),
            std::vector<std::string>{"1:0+2 tag"});
}

TEST(LspServerTest, HoverAndCompletionComeFromTheCatalog) {
  Session s;
  s.Initialize();
  s.Open("\\s[10]\\![raise,OnBoot]\n\\");
  const Json hover = s.Call("textDocument/hover", {{"textDocument", {{"uri", kUri}}},
                                                   {"position", {{"line", 0}, {"character", 4}}}});
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("surface 10"), std::string::npos);
  const Json completion =
      s.Call("textDocument/completion",
             {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 1}, {"character", 1}}}});
  std::vector<std::string> labels;
  for (const Json& item : completion["items"]) labels.push_back(item["label"]);
  EXPECT_GT(labels.size(), 50u);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "\\h"), labels.end());
}

// In a dictionary, the scripts inside its literals are highlighted and hovered as a script is,
// at the places of their bytes in the document, in the agreed units: after double-byte
// characters, across a literal joined with +, and nothing for the YAYA code around them (the
// quotes, the comment, the expression joined in, whose text is not known).
TEST(LspServerTest, DictionaryScriptsHaveTokensAndHoverAtTheirPlaces) {
  const std::string dictionary =
      "OnBoot\n{\n\t\"\xe3\x81\x82\xe3\x81\x84\\s[10]%username\\\\%(_x)\\e\" // \\k\n"
      "\t'\\![open,browser,' + _url + ']'\n}\n";
  struct Case {
    const char* encoding;
    Json capabilities;
    std::vector<std::string> tokens;
    std::size_t ten, meta;  // where 10 and %username begin on their line
  };
  const Case kCases[] = {
      {"utf-16",
       Json::object(),
       {"2:2+2 text", "2:4+2 tag", "2:6+1 tag", "2:7+2 parameter", "2:9+1 tag", "2:10+9 meta",
        "2:19+2 escape", "2:26+2 tag", "3:2+2 tag", "3:4+1 tag", "3:5+13 parameter", "3:30+1 tag"},
       7,
       10},
      {"utf-8",
       kUtf8Client,
       {"2:2+6 text", "2:8+2 tag", "2:10+1 tag", "2:11+2 parameter", "2:13+1 tag", "2:14+9 meta",
        "2:23+2 escape", "2:30+2 tag", "3:2+2 tag", "3:4+1 tag", "3:5+13 parameter", "3:30+1 tag"},
       11,
       14},
  };
  // What hover says of an element in a plain script.
  Session plain;
  plain.Initialize();
  plain.Open("\\s[10]%username");
  const auto plain_hover = [&](std::size_t character) {
    return plain.Call("textDocument/hover",
                      {{"textDocument", {{"uri", kUri}}},
                       {"position", {{"line", 0}, {"character", character}}}})["contents"];
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.encoding);
    Session s;
    s.Initialize(c.capabilities, {{"dialect", "yaya"}});
    EXPECT_EQ(Placed(s.Open(dictionary)), std::vector<std::string>{});
    const Json document{{"uri", kUri}};
    EXPECT_EQ(
        DecodedTokens(s.Call("textDocument/semanticTokens/full", {{"textDocument", document}})),
        c.tokens);
    const Json line_3{{"start", {{"line", 3}, {"character", 0}}},
                      {"end", {{"line", 4}, {"character", 0}}}};
    EXPECT_EQ(DecodedTokens(s.Call("textDocument/semanticTokens/range",
                                   {{"textDocument", document}, {"range", line_3}})),
              std::vector<std::string>(c.tokens.end() - 4, c.tokens.end()));
    const auto hover = [&](std::size_t line, std::size_t character) {
      return s.Call(
          "textDocument/hover",
          {{"textDocument", document}, {"position", {{"line", line}, {"character", character}}}});
    };
    const Json ten = hover(2, c.ten);
    ASSERT_TRUE(plain_hover(3).contains("value"));
    EXPECT_EQ(ten["contents"], plain_hover(3));
    EXPECT_EQ(ten["range"], (Json{{"start", {{"line", 2}, {"character", c.ten - 3}}},
                                  {"end", {{"line", 2}, {"character", c.ten + 3}}}}));
    EXPECT_EQ(hover(2, c.meta + 2)["contents"], plain_hover(8));
    EXPECT_TRUE(hover(2, 2).is_null());            // text
    EXPECT_TRUE(hover(2, c.meta + 20).is_null());  // in the comment
  }
  // A code page 932 dictionary of the fixture ghost, held as Unicode: its \e after the
  // double-byte name of the ghost's own function (which is no meta word and has no token).
  namespace fs = std::filesystem;
  const fs::path kana = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master" / "talk" / "kana.txt";
  const std::string text = ssp::DecodeSource(ReadAll(kana), ssp::EncodingChoice::kCp932, "")
                               .Utf8At(0, static_cast<std::size_t>(fs::file_size(kana)));
  const std::string uri = ssp::lsp::UriOfPath(kana.string());
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
    Session s;
    s.Initialize(utf8 ? kUtf8Client : Json::object());
    s.OpenAt(uri, text);
    const std::vector<std::string> tokens = DecodedTokens(
        s.Call("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}}));
    const std::string e_tag = utf8 ? "6:14+2 tag" : "6:8+2 tag";
    EXPECT_EQ(std::vector<std::string>(tokens.end() - 2, tokens.end()),
              (std::vector<std::string>{"6:2+2 tag", e_tag}));
    const Json hover =
        s.Call("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                      {"position", {{"line", 6}, {"character", utf8 ? 15 : 9}}}});
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("`\\e`: tag"), std::string::npos)
        << hover.dump();
  }
}

}  // namespace

// A document that the editor decoded wrongly (a code page 932 file read as Latin-1 or
// Windows-1252, or bytes it could not decode) is one note at its start that says how to reopen
// it, and nothing else, until it reads right; text that is Latin-1, French or English is checked.
TEST(LspServerTest, AMisreadDocumentIsOneNoteUntilItReadsRight) {
  struct Case {
    const char* what;
    const char* text;
    const char* note;  // in the one note's message; null: the document is checked
  };
  const Case kCases[] = {
      // The code page 932 bytes of "こんにちは\y" read as Latin-1 (C1 controls) and as
      // Windows-1252 ("‚±‚ñ‚É‚¿‚Í").
      {"Latin-1",
       "\xc2\x82\xc2\xb1\xc2\x82\xc3\xb1\xc2\x82\xc3\x89\xc2\x82\xc2\xbf\xc2\x82\xc3\x8d\\y",
       "read as Latin-1 or Windows-1252: at 1:1 its bytes read "
       "\"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\\y\" in code page 932"},
      {"Windows-1252",
       "\xe2\x80\x9a\xc2\xb1\xe2\x80\x9a\xc3\xb1\xe2\x80\x9a\xc3\x89\xe2\x80\x9a\xc2\xbf\xe2\x80"
       "\x9a\xc3\x8d\\y",
       "read as Latin-1 or Windows-1252: at 1:1 its bytes read "
       "\"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\\y\" in code page 932"},
      {"replacement characters", "\\h\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\\y", "U+FFFD at 1:3"},
      {"French",
       "\\h O\xc3\xb9 est la biblioth\xc3\xa8que ? \xc3\x87"
       "a co\xc3\xbbte 20 \xe2\x82\xac\\y",
       nullptr},
      {"German",
       "\\hGr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln, \xc3\xa4\xc3\xb6\xc3\xbc\\y",
       nullptr},
      {"English quotes",
       "\\hdon\xe2\x80\x99t \xe2\x80\x9cquote\xe2\x80\x9d \xe2\x80\x93 ok\xe2\x80\xa6\\y", nullptr},
      {"Latin-1 letters before letters",
       "\\hna\xc3\xafve caf\xc3\xa9 d\xc3\xa9j\xc3\xa0 \xc3\xa9t\xc3\xa9\\y", nullptr},
      {"Japanese", "\\h\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\\y", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.Initialize();
    const Json diagnostics = s.Open(c.text)["diagnostics"];
    if (c.note == nullptr) {
      ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
      EXPECT_EQ(diagnostics[0]["code"], "unknown-tag");
      continue;
    }
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    const std::string message = diagnostics[0]["message"];
    EXPECT_NE(message.find(c.note), std::string::npos) << message;
    EXPECT_NE(message.find("reopen with encoding Shift_JIS"), std::string::npos) << message;
    EXPECT_EQ(diagnostics[0]["range"]["start"], (Json{{"line", 0}, {"character", 0}}));
    // Reopened as it is: the script's own findings.
    const Json reread = Session::DiagnosticsIn(
        s.Send(Session::Notify("textDocument/didChange",
                               {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                {"contentChanges", {{{"text", "\xe3\x81\x93\xe3\x82\x93\\y"}}}}})));
    EXPECT_EQ(Placed(reread), std::vector<std::string>{"0:2-0:4 unknown-tag"});
  }
  // A stray replacement character among good Japanese text is a byte of the file that is no
  // character, not a misreading: the document is checked, and the byte is one of its findings.
  Session s;
  s.Initialize();
  const Json diagnostics =
      s.Open("\\h\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xef\xbf\xbd\\y")["diagnostics"];
  bool unknown_tag = false;
  for (const Json& d : diagnostics) {
    EXPECT_EQ(std::string(d["message"]).find("reopen with encoding"), std::string::npos)
        << d.dump();
    unknown_tag = unknown_tag || d.value("code", "") == "unknown-tag";
  }
  EXPECT_TRUE(unknown_tag) << diagnostics.dump();
}

// Quick fixes are offered for the diagnostics that the request's range touches, in the agreed
// units, whatever copy of them the client sends (Neovim 0.7 sends a cursor, and its diagnostics
// with columns in bytes, on a line with double-byte text); a did-you-mean is offered, never
// preferred.
TEST(LspServerTest, QuickFixesAreOfferedWhereTheRangeTouchesTheirDiagnostic) {
  // "あい\![raize,OnX]%usrname": the command at UTF-16 5..10, the meta word at 16..24.
  const std::string text = "\xe3\x81\x82\xe3\x81\x84\\![raize,OnX]%usrname";
  struct Case {
    const char* what;
    bool utf8;
    int cursor;  // the request's empty range on line 0
    std::vector<std::string> titles;
    std::vector<bool> preferred;
  };
  const Case kCases[] = {
      {"inside the command", false, 7, {"Write raise"}, {false}},
      {"at the end of the command", false, 10, {"Write raise"}, {false}},
      {"on the meta word", false, 20, {"Write \\%usrname", "Write %username"}, {true, false}},
      {"on the tag's backslash", false, 2, {}, {}},
      {"bytes: inside the command", true, 12, {"Write raise"}, {false}},
      {"bytes: on the meta word", true, 25, {"Write \\%usrname", "Write %username"}, {true, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.Initialize(c.utf8 ? kUtf8Client : Json::object());
    const Json diagnostics = s.Open(text)["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
    // What Neovim 0.7 sends for a line with double-byte text: the diagnostic in bytes.
    Json sent = diagnostics;
    for (Json& d : sent) {
      d["range"]["start"]["character"] = d["range"]["start"]["character"].get<int>() + 2;
      d["range"]["end"]["character"] = d["range"]["end"]["character"].get<int>() + 2;
    }
    const Json cursor{{"line", 0}, {"character", c.cursor}};
    const Json actions = s.Call("textDocument/codeAction",
                                {{"textDocument", {{"uri", kUri}}},
                                 {"range", {{"start", cursor}, {"end", cursor}}},
                                 {"context", {{"diagnostics", c.utf8 ? Json::array() : sent}}}});
    ASSERT_EQ(actions.size(), c.titles.size()) << actions.dump();
    for (std::size_t i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i]["title"], c.titles[i]);
      EXPECT_EQ(actions[i]["isPreferred"], c.preferred[i]);
      // The diagnostic as the server published it, not the client's copy of it.
      EXPECT_EQ(actions[i]["diagnostics"][0]["range"],
                diagnostics[c.titles[i].find('%') != std::string::npos ? 1 : 0]["range"]);
    }
  }
}

TEST(LspServerTest, CompletionInsideBracketsOffersTheWordsOfTheField) {
  struct Case {
    const char* line;                 // up to the cursor, at the end of the document
    std::vector<std::string> labels;  // every item, in order
    int from;                         // where the items' range begins (UTF-16)
  };
  const Case kCases[] = {
      {"\\![ra", {"raise", "raiseother", "raiseplugin"}, 3},
      {"\xe3\x81\x82\\f[bo", {"bold"}, 4},
      {"\\_b[a.png,in", {"inline"}, 10},
      {"\\n[h", {"half"}, 3},
      // Events that the open document raises, where a form takes an event or a choice.
      {"\\![raise,On", {"OnBoot", "OnClose"}, 9},
      {"\\q[Yes,OnC", {"OnClose"}, 7},
      {"\\![raise,OnBoot,", {}, 16},
      // A closed bracket is no field.
      {"\\n[half]", {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Session s;
    s.Initialize();
    const std::string line = c.line;
    s.Open("\\![raise,OnBoot]\\q[Bye,OnClose]\n" + line);
    const Json completion =
        s.Call("textDocument/completion",
               {{"textDocument", {{"uri", kUri}}},
                {"position",
                 {{"line", 1}, {"character", line.size() - (line.starts_with("\xe3") ? 2 : 0)}}}});
    std::vector<std::string> labels;
    for (const Json& item : completion["items"]) {
      labels.push_back(item["label"]);
      EXPECT_EQ(item["filterText"], item["label"]);
      EXPECT_EQ(item["textEdit"]["range"]["start"]["character"], c.from);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// After a backslash: every tag's forms with sample values in their placeholders, a tag of many
// forms as one item that opens its bracket, and what is offered begins with what is written.
TEST(LspServerTest, CompletionOfATagIsSmallAndWritesRightTags) {
  Session s;
  s.Initialize();
  s.Open("\\\n\\w\n%us");
  const auto items_at = [&](int line, int character) {
    std::map<std::string, std::string> out;  // label: newText
    const Json completion = s.Call("textDocument/completion",
                                   {{"textDocument", {{"uri", kUri}}},
                                    {"position", {{"line", line}, {"character", character}}}});
    for (const Json& item : completion["items"]) out[item["label"]] = item["textEdit"]["newText"];
    return out;
  };
  const auto all = items_at(0, 1);
  EXPECT_LT(all.size(), 120u);
  EXPECT_EQ(all.at("\\![…]"), "\\\\![$1]$0");
  EXPECT_EQ(all.at("\\s[<ID:surface>]"), "\\\\s[${1:0}]$0");
  EXPECT_EQ(all.count("\\![raise,<event>,<r:text>...]"), 0u);
  const auto waits = items_at(1, 2);
  for (const auto& [label, text] : waits) EXPECT_TRUE(label.starts_with("\\w")) << label;
  EXPECT_EQ(waits.at("\\w<n:wait>"), "\\\\w${1:5}$0");
  const auto metas = items_at(2, 3);
  ASSERT_FALSE(metas.empty());
  for (const auto& [label, text] : metas) EXPECT_TRUE(label.starts_with("%us")) << label;
}

TEST(LspServerTest, HoverSaysWhatAWrongWordMeant) {
  struct Case {
    const char* text;
    int character;
    std::vector<std::string> says;
  };
  const Case kCases[] = {
      {"\xe3\x81\x82%usrname",
       3,
       {"`%usrname`: not a meta word", "Nearest known:", "- `%username`: "}},
      {"\\![raize,OnX]", 4, {"Did you mean `raise`?", "**\\![raise,<event>,<r:text>...]**: "}},
      {"\\f[bolt,1]", 4, {"Did you mean `bold`?", "**\\f[bold,"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Session s;
    s.Initialize();
    s.Open(c.text);
    const Json hover =
        s.Call("textDocument/hover", {{"textDocument", {{"uri", kUri}}},
                                      {"position", {{"line", 0}, {"character", c.character}}}});
    const std::string markdown = hover["contents"]["value"];
    for (const std::string& part : c.says)
      EXPECT_NE(markdown.find(part), std::string::npos) << part << " in " << markdown;
  }
}

// A delta applied to the tokens before it gives the tokens of the whole document now, and it
// holds only what changed; an id the server does not know gets the whole document's tokens.
TEST(LspServerTest, SemanticTokensByDeltaAreTheChangeSinceTheLastOnes) {
  Session s;
  s.Initialize();
  std::string text;
  for (int i = 0; i < 50; ++i) text += "\\s[10]\xe3\x81\x82%username\\e\n";
  s.Open(text);
  const Json document{{"uri", kUri}};
  const Json full = s.Call("textDocument/semanticTokens/full", {{"textDocument", document}});
  ASSERT_TRUE(full.contains("resultId"));
  const Json start{{"line", 20}, {"character", 0}};
  const Json change{{"range", {{"start", start}, {"end", start}}}, {"text", "\\h"}};
  s.Send(
      Session::Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                                 {"contentChanges", Json::array({change})}}));
  const Json delta = s.Call("textDocument/semanticTokens/full/delta",
                            {{"textDocument", document}, {"previousResultId", full["resultId"]}});
  ASSERT_TRUE(delta.contains("edits")) << delta.dump();
  ASSERT_EQ(delta["edits"].size(), 1u);
  std::vector<std::uint32_t> data = full["data"];
  const Json& edit = delta["edits"][0];
  EXPECT_LT(edit["data"].size(), 20u);
  const auto at = data.begin() + edit["start"].get<std::ptrdiff_t>();
  data.erase(at, at + edit["deleteCount"].get<std::ptrdiff_t>());
  const std::vector<std::uint32_t> inserted = edit["data"];
  data.insert(data.begin() + edit["start"].get<std::ptrdiff_t>(), inserted.begin(), inserted.end());
  const Json now = s.Call("textDocument/semanticTokens/full", {{"textDocument", document}});
  EXPECT_EQ(data, now["data"].get<std::vector<std::uint32_t>>());
  const Json unknown = s.Call("textDocument/semanticTokens/full/delta",
                              {{"textDocument", document}, {"previousResultId", "no such id"}});
  EXPECT_EQ(unknown["data"], now["data"]);
  EXPECT_NE(unknown["resultId"], now["resultId"]);
}

// A ghost's shells in the editor: a dictionary asks its ghost's shells for the surfaces it
// shows, the shells read again when a surfaces*.txt changes on disk; a surfaces.txt document
// gets the findings of its own open text.
TEST(LspServerTest, AGhostsShellsAreCheckedInItsDictionariesAndTheirOwnDocuments) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / "ssparse_lsp_shells";
  fs::remove_all(root);
  fs::create_directories(root / "ghost" / "master");
  fs::create_directories(root / "shell" / "master");
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(root / name, std::ios::binary) << text;
  };
  write("ghost/master/descript.txt", "charset,UTF-8\nshiori,yaya.dll\n");
  write("ghost/master/yaya.txt", "charset, UTF-8\ndic, talk.dic\n");
  const std::string talk = "OnBoot\n{\n\t\"\\0\\s[0]\\s[7]\\e\"\n}\n";
  write("ghost/master/talk.dic", talk);
  write("shell/master/descript.txt", "charset,UTF-8\nname,master\n");
  write("shell/master/surfaces.txt", "surface0\n{\n}\n");
  const std::string talk_uri = ssp::lsp::UriOfPath((root / "ghost/master/talk.dic").string());
  const std::string surfaces_uri =
      ssp::lsp::UriOfPath((root / "shell/master/surfaces.txt").string());

  Session s;
  s.Initialize();
  EXPECT_EQ(Placed(s.OpenAt(talk_uri, talk)), std::vector<std::string>{"2:9-2:14 unknown-surface"});
  // The shell defines surface 7 now (a file of another size): read again at the next check.
  write("shell/master/surfaces.txt", "surface0,7\n{\n}\n");
  const Json changed = s.Send(Session::Notify(
      "textDocument/didChange", {{"textDocument", {{"uri", talk_uri}, {"version", 2}}},
                                 {"contentChanges", Json::array({{{"text", talk}}})}}));
  EXPECT_EQ(Placed(Session::DiagnosticsIn(changed)), std::vector<std::string>{});

  // Its own open text, not the file's: a block opened on its name line, a surface twice.
  EXPECT_EQ(Placed(s.OpenAt(surfaces_uri, "surface0 {\n}\nsurface1\n{\n}\nsurface1\n{\n}\n")),
            (std::vector<std::string>{"0:0-0:10 surfaces-brace-on-name-line",
                                      "5:0-5:8 surfaces-duplicate-surface"}));
  fs::remove_all(root);
}

// Hover and completion over a ghost's shells: \s[N] says where each shell defines the surface
// and shows its picture, an alias is looked up for the character speaking, a surface that no
// shell has lists the nearest; \s[ completes the surfaces; a surfaces.txt explains and completes
// its method and interval words.
TEST(LspServerTest, HoverAndCompletionKnowTheGhostsShells) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / "ssparse_lsp_shell_hover";
  fs::remove_all(root);
  fs::create_directories(root / "ghost" / "master");
  fs::create_directories(root / "shell" / "master");
  fs::create_directories(root / "shell" / "summer");
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(root / name, std::ios::binary) << text;
  };
  write("ghost/master/descript.txt", "charset,UTF-8\nshiori,yaya.dll\n");
  write("ghost/master/yaya.txt", "charset, UTF-8\ndic, talk.dic\n");
  const std::string talk =
      "OnBoot\n{\n\t\"\\0\\s[0]\\s[5]\\1\\s[笑顔]\\s[404]\\e\"\n\t\"\\1\\s[\"\n}\n";
  write("ghost/master/talk.dic", talk);
  write("shell/master/descript.txt", "charset,UTF-8\nname,master\n");
  const std::string surfaces =
      "charset,UTF-8\n"
      "surface0\n{\n  element0,base,body.png,0,0\n  animation1.interval,sometimes\n"
      "  animation1.pattern0,overlay,5,50,0,0\n}\n"
      "kero.surface.alias\n{\n笑顔,[5]\n}\n";
  write("shell/master/surfaces.txt", surfaces);
  write("shell/master/body.png", "");
  write("shell/master/surface0005.png", "");
  write("shell/summer/descript.txt", "charset,UTF-8\nname,summer\n");
  write("shell/summer/surface0.png", "");
  write("shell/summer/surface400.png", "");
  const std::string talk_uri = ssp::lsp::UriOfPath((root / "ghost/master/talk.dic").string());
  const std::string surfaces_uri =
      ssp::lsp::UriOfPath((root / "shell/master/surfaces.txt").string());
  const std::string shell_uri = ssp::lsp::UriOfPath((root / "shell").string());

  Session s;
  s.Initialize({}, {{"maxPerFile", 0}});
  s.OpenAt(talk_uri, talk);
  s.OpenAt(surfaces_uri, surfaces);
  const auto hover = [&](const std::string& uri, int line, int character) -> std::string {
    const Json h =
        s.Call("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                      {"position", {{"line", line}, {"character", character}}}});
    return h.is_null() ? "" : h["contents"]["value"].get<std::string>();
  };
  struct HoverCase {
    const char* what;
    int line, character;
    std::vector<std::string> has, lacks;
  };
  const HoverCase kHovers[] = {
      {"surface 0: a block in one shell, a picture in the other, element 0's picture shown",
       2,
       6,
       {"**Surface 0** for \\p[0] (sakura)", "- shell `master`: surface 0 at surfaces.txt:2",
        "![surface 0](" + shell_uri + "/master/body.png)",
        "- shell `summer`: surface 0 at surface0.png",
        "![surface 0](" + shell_uri + "/summer/surface0.png)"},
       {}},
      {"surface 5: only the master shell's picture",
       2,
       11,
       {"surface 5 at surface0005.png", "![surface 5](" + shell_uri + "/master/surface0005.png)",
        "- shell `summer`: surface 5 is not defined (defined near it: 0, 400)"},
       {}},
      {"an alias of kero's, after \\1",
       2,
       18,
       {"for \\p[1] (kero)", "- shell `master`: alias of 5", "surface 5 at surface0005.png",
        "- shell `summer`: no alias of this name for this character"},
       {}},
      {"a surface that no shell has",
       2,
       26,
       {"surface 404 is not defined (defined near it: 5, 0)",
        "surface 404 is not defined (defined near it: 400, 0)"},
       {"![surface 404]"}},
  };
  for (const HoverCase& c : kHovers) {
    SCOPED_TRACE(c.what);
    const std::string md = hover(talk_uri, c.line, c.character);
    for (const std::string& part : c.has) EXPECT_NE(md.find(part), std::string::npos) << md;
    for (const std::string& part : c.lacks) EXPECT_EQ(md.find(part), std::string::npos) << md;
    // The catalog's own line on the tag stays first.
    EXPECT_TRUE(md.starts_with("`\\s[")) << md;
  }

  // \s[ with kero speaking: every surface of both shells, each with where it is defined, and
  // kero's aliases.
  const Json completion = s.Call(
      "textDocument/completion",
      {{"textDocument", {{"uri", talk_uri}}}, {"position", {{"line", 3}, {"character", 7}}}});
  std::map<std::string, std::string> surfaces_offered;
  for (const Json& item : completion["items"]) surfaces_offered[item["label"]] = item["detail"];
  EXPECT_EQ(surfaces_offered, (std::map<std::string, std::string>{
                                  {"0", "master: surfaces.txt:2; summer: surface0.png"},
                                  {"5", "master: surface0005.png"},
                                  {"400", "summer: surface400.png"},
                                  {"笑顔", "a surface alias"}}));

  // A surfaces.txt: its method and interval words explained, and completed where they go.
  EXPECT_EQ(hover(surfaces_uri, 3, 12),
            "`base`: method\n\ndraws the picture as the surface's "
            "base, in place of what was drawn before\n");
  EXPECT_NE(hover(surfaces_uri, 4, 24).find("`sometimes`: interval"), std::string::npos);
  EXPECT_NE(hover(surfaces_uri, 5, 24).find("`overlay`: method"), std::string::npos);
  EXPECT_EQ(hover(surfaces_uri, 3, 20), "");  // the picture's name
  const auto words_at = [&](const std::string& line) {
    Json change = Session::Notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", surfaces_uri}, {"version", 2}}},
         {"contentChanges", Json::array({{{"text", "surface0\n{\n" + line + "\n}\n"}}})}});
    s.Send(change);
    const Json list = s.Call("textDocument/completion",
                             {{"textDocument", {{"uri", surfaces_uri}}},
                              {"position", {{"line", 2}, {"character", line.size()}}}});
    std::vector<std::string> labels;
    for (const Json& item : list["items"]) labels.push_back(item["label"]);
    return labels;
  };
  struct WordCase {
    const char* line;
    const char* first;  // the first word offered; "" for none
    std::size_t count;
  };
  const WordCase kWords[] = {
      {"element1,", "base", 18},
      {"animation2.pattern0,ov", "base", 18},
      {"animation2.interval,", "sometimes", 10},
      {"animation2.interval,talk+", "sometimes", 10},
      {"2interval,", "sometimes", 10},
      {"2pattern0,5,10,", "base", 18},
      {"element1,overlay,", "", 0},
      {"collision0,", "", 0},
  };
  for (const WordCase& c : kWords) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> labels = words_at(c.line);
    EXPECT_EQ(labels.size(), c.count);
    if (c.count != 0 && !labels.empty()) {
      EXPECT_EQ(labels.front(), c.first);
    }
  }
  fs::remove_all(root);
}

namespace nav {

namespace fs = std::filesystem;

// "FILE LINE:CHARACTER-LINE:CHARACTER" of a location, the file by its name.
std::string Where(const Json& location) {
  const Json& r = location["range"];
  const std::string uri = location["uri"];
  return uri.substr(uri.rfind('/') + 1) + " " + r["start"]["line"].dump() + ":" +
         r["start"]["character"].dump() + "-" + r["end"]["line"].dump() + ":" +
         r["end"]["character"].dump();
}

std::vector<std::string> Wheres(const Json& locations) {
  std::vector<std::string> out;
  if (locations.is_array())
    for (const Json& l : locations) out.push_back(Where(l));
  return out;
}

// The position of the first character after the first at in the file's line.
Json After(const std::string& text, std::size_t line, std::string_view at) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < line; ++i) begin = text.find('\n', begin) + 1;
  const std::size_t found = text.find(at, begin);
  return {{"line", line}, {"character", found - begin + at.size()}};
}

}  // namespace nav

// The targets fixture ghost: from a tag that raises an event (each way of raising one) to its
// definition, and from an event's name, defined or raised, to every place that raises it.
TEST(LspServerTest, DefinitionAndReferencesGoBetweenAGhostsEvents) {
  const nav::fs::path master = nav::fs::path(SSP_TARGETS_FIXTURES) / "ghost" / "master";
  const std::string events_text = ReadAll(master / "events.dic");
  const std::string menu_text = ReadAll(master / "menu.dic");
  const std::string events = ssp::lsp::UriOfPath((master / "events.dic").string());
  const std::string menu = ssp::lsp::UriOfPath((master / "menu.dic").string());
  Session s;
  const Json init = [&] {
    Json r;
    for (const Json& m : s.Send(s.Request("initialize", {{"capabilities", Json::object()}})))
      if (m.contains("result")) r = m["result"]["capabilities"];
    return r;
  }();
  for (const char* provider : {"definitionProvider", "referencesProvider", "documentSymbolProvider",
                               "workspaceSymbolProvider"})
    EXPECT_EQ(init.value(provider, false), true) << provider;
  s.Send(Session::Notify("initialized", Json::object()));
  s.OpenAt(events, events_text);
  s.OpenAt(menu, menu_text);

  struct Case {
    const char* what;
    bool in_menu;
    std::size_t line;
    const char* after;  // the cursor stands after the first of these on the line
    std::vector<std::string> definition;
  };
  const Case kCases[] = {
      {"\\![raise,E]", false, 2, "\\![raise,On", {"events.dic 5:0-5:7"}},
      {"\\![embed,E]", false, 7, "\\![embed,On", {"events.dic 5:0-5:7"}},
      {"\\![timerraise,ms,repeat,E]", false, 7, "1,OnLa", {"events.dic 10:0-10:7"}},
      {"\\q[label,E]", true, 2, "\\q[Yes,On", {"menu.dic 5:0-5:5"}},
      {"\\__q[E]", true, 2, "\\__q[On", {"menu.dic 5:0-5:5"}},
      {"\\q[E][label]", true, 2, "\\q[OnY", {"menu.dic 5:0-5:5"}},
      {"an event that nothing defines", false, 2, "OnMiss", {}},
      {"a choice ID that is no event name", true, 2, "\\q[Tea,te", {}},
      {"a computed event", false, 12, "%(_ev", {}},
      {"text that raises nothing", false, 2, "\\0\\s[", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Json at = nav::After(c.in_menu ? menu_text : events_text, c.line, c.after);
    const Json params{{"textDocument", {{"uri", c.in_menu ? menu : events}}}, {"position", at}};
    EXPECT_EQ(nav::Wheres(s.Call("textDocument/definition", params)), c.definition);
  }

  // OnYes: defined in menu.dic, chosen four ways in it.
  const std::vector<std::string> raises{"menu.dic 2:4-2:17", "menu.dic 2:30-2:51",
                                        "menu.dic 2:51-2:62", "menu.dic 2:106-2:126"};
  std::vector<std::string> with_definition{"menu.dic 5:0-5:5"};
  with_definition.insert(with_definition.end(), raises.begin(), raises.end());
  const Json on_definition{{"line", 5}, {"character", 2}};
  const Json on_raise = nav::After(menu_text, 2, "\\__q[On");
  for (const Json& position : {on_definition, on_raise}) {
    SCOPED_TRACE(position.dump());
    const auto references = [&](bool declaration) {
      return nav::Wheres(
          s.Call("textDocument/references", {{"textDocument", {{"uri", menu}}},
                                             {"position", position},
                                             {"context", {{"includeDeclaration", declaration}}}}));
    };
    EXPECT_EQ(references(false), raises);
    EXPECT_EQ(references(true), with_definition);
  }
}

// Across a ghost's dictionaries, with an open document's text in place of its file: the
// definition that the editor has typed is found, where the file on disk has none; a dictionary's
// functions as its symbols; the events of the open documents' ghosts, narrowed by the query.
TEST(LspServerTest, SymbolsAndDefinitionsAcrossDictionariesUseTheOpenTexts) {
  const nav::fs::path master = nav::fs::path(testing::TempDir()) / "ssparse_lsp_navigation";
  nav::fs::remove_all(master);
  nav::fs::create_directories(master);
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(master / name, std::ios::binary) << text;
  };
  write("descript.txt", "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n");
  write("yaya.txt", "charset, UTF-8\ndic, a.dic\ndic, b.dic\n");
  const std::string a_text = "OnBoot\n{\n\t\"\\0\\![raise,OnTalk]\\q[はい,OnYes]\\e\"\n}\n";
  write("a.dic", a_text);
  write("b.dic", "OnTalk\n{\n\t\"\\0\\e\"\n}\n");
  const std::string b_open =
      "OnTalk\n{\n\t\"\\0\\e\"\n}\n\nOnYes  \n{\n\t\"\\0\\e\"\n}\n"
      "helper\n{\n\t1\n}\n";
  const std::string a = ssp::lsp::UriOfPath((master / "a.dic").string());
  const std::string b = ssp::lsp::UriOfPath((master / "b.dic").string());
  Session s;
  s.Initialize();
  s.OpenAt(a, a_text);
  const auto definition = [&](std::string_view after) {
    return nav::Wheres(
        s.Call("textDocument/definition",
               {{"textDocument", {{"uri", a}}}, {"position", nav::After(a_text, 2, after)}}));
  };
  const std::vector<std::string> none;
  EXPECT_EQ(definition("raise,On"), std::vector<std::string>{"b.dic 0:0-0:6"});
  EXPECT_EQ(definition("はい,On"), none);  // b.dic on disk defines no OnYes
  s.OpenAt(b, b_open);
  EXPECT_EQ(definition("はい,On"), std::vector<std::string>{"b.dic 5:0-5:5"});

  // A change to one dictionary: its raises read again, the other's kept.
  const auto references_of_talk = [&] {
    return nav::Wheres(
        s.Call("textDocument/references", {{"textDocument", {{"uri", b}}},
                                           {"position", {{"line", 0}, {"character", 1}}},
                                           {"context", {{"includeDeclaration", false}}}}));
  };
  EXPECT_EQ(references_of_talk(), std::vector<std::string>{"a.dic 2:4-2:20"});
  s.Send(Session::Notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", a}, {"version", 2}}},
       {"contentChanges", Json::array({{{"range",
                                         {{"start", {{"line", 2}, {"character", 2}}},
                                          {"end", {{"line", 2}, {"character", 2}}}}},
                                        {"text", "\\![embed,OnTalk]"}}})}}));
  EXPECT_EQ(references_of_talk(), (std::vector<std::string>{"a.dic 2:2-2:18", "a.dic 2:20-2:36"}));

  // "NAME KIND RANGE SELECTION" of each symbol.
  const auto symbols = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& d : list)
      out.push_back(d["name"].get<std::string>() + " " + d["kind"].dump() +
                    nav::Where({{"uri", "/"}, {"range", d["range"]}}) +
                    nav::Where({{"uri", "/"}, {"range", d["selectionRange"]}}));
    return out;
  };
  const std::vector<std::string> b_symbols{"OnTalk 24 0:0-0:6 0:0-0:6", "OnYes 24 5:0-5:5 5:0-5:5",
                                           "helper 12 9:0-9:6 9:0-9:6"};
  EXPECT_EQ(symbols(s.Call("textDocument/documentSymbol", {{"textDocument", {{"uri", b}}}})),
            b_symbols);

  struct Case {
    const char* query;
    std::vector<std::string> names;
  };
  const Case kCases[] = {
      {"", {"OnBoot", "OnTalk", "OnYes", "helper"}},
      {"ony", {"OnYes"}},   // without case
      {"otk", {"OnTalk"}},  // its letters in their order
      {"nothing", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> names;
    for (const Json& found : s.Call("workspace/symbol", {{"query", c.query}}))
      names.push_back(found["name"]);
    EXPECT_EQ(names, c.names);
  }
  nav::fs::remove_all(master);
}
