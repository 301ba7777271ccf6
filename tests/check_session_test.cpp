// The check session that every front end drives: fixes and the check after them, files that
// cannot be read or written, a ghost's dictionaries fixed together, and a document checked as
// its file is.
#include "check_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "builtin_elements.h"
#include "code_pages.h"
#include "finding_places.h"

namespace {

namespace fs = std::filesystem;

// The parser given to each session here. A script holding REFUSE throws ParseFailure, which lets a
// test reach the parse-failed report; other text goes through the engine under the setup's own
// pattern lines.
ssp::ScriptElements EngineParse(std::string_view cp932, const ssp::ParseSetup& setup) {
  if (cp932.find("REFUSE") != std::string_view::npos) throw ssp::ParseFailure("refused");
  // The braces fill EngineSetup by position. Its last two members are both bool, so swapping them
  // would still compile and change the parse.
  return ssp::ScriptElements::From(
      cp932, ssp::test_support::EngineElements<ssp::Element>(
                 std::string(cp932), ssp::language::LeadBytesOfCodePage(932),
                 {setup.tags, setup.metas, setup.leave_escape, setup.escape_invalid_meta}));
}

// The dialect is plain unless a test changes it afterwards; the ghost tests below set it to auto
// before they build their session.
ssp::SessionOptions Options(bool fix, bool diff) {
  ssp::SessionOptions o;
  o.configs = ssp::SessionOptions::Configs::kNone;
  o.choices.dialect = "plain";
  o.builtin_tags = ssp::kBuiltinTags;
  o.builtin_metas = ssp::kBuiltinMetas;
  o.fix = fix;
  o.diff = diff;
  return o;
}

// Files in memory: what is read, and what the session writes (a write to "locked" fails).
struct MemoryFiles {
  std::map<std::string, std::string> files;
  // Kept apart from files, so a read after a write still returns the old bytes. The findings
  // expected after a fix therefore cannot come from reading the path again through Io.
  std::map<std::string, std::string> written;

  // The callbacks hold this, so the object must stay in place for as long as a session uses them.
  ssp::CheckIo Io() {
    ssp::CheckIo io;
    io.read = [this](const std::string& path) {
      const auto it = files.find(path);
      if (it == files.end()) throw std::runtime_error("cannot read " + path);
      return it->second;
    };
    io.write = [this](const std::string& path, std::string_view bytes) {
      // Throws before anything is recorded, so written stays empty for a failed write.
      if (path == "locked") throw std::runtime_error("cannot write " + path);
      written[path] = std::string(bytes);
    };
    return io;
  }
};

// Rule names in the order of the findings, without their places; repeated rules stay repeated.
std::vector<std::string> Rules(const std::vector<ssp::Finding>& findings) {
  std::vector<std::string> rules;
  for (const ssp::Finding& f : findings) rules.emplace_back(ssp::RuleName(f.rule));
  return rules;
}

TEST(CheckSession, FixesThenChecksWhatTheFileHolds) {
  struct Case {
    const char* name;
    const char* path;
    bool fix, diff;
    const char* written;  // nullptr: nothing written
    std::size_t fixed;
    std::vector<std::string> rules_left;
    std::vector<ssp::CheckProblem::Kind> problems;
    bool diff_made;
  };
  // The first file holds a\yb\e, where \y is an unknown tag. The fix doubles the backslash to
  // a\\yb\e, which counts as one fix and leaves no finding. With diff alone the same file keeps
  // its finding and fixed stays 0. The locked file also reports 0 fixed, since a fix that did not
  // reach the file does not count.
  const Case kCases[] = {
      {"fixed and checked again", "a.txt", true, false, "a\\\\yb\\e", 1, {}, {}, false},
      {"diff alone writes nothing", "a.txt", false, true, nullptr, 0, {"unknown-tag"}, {}, true},
      {"a file not written keeps its findings",
       "locked",
       true,
       false,
       nullptr,
       0,
       {"unknown-tag"},
       {ssp::CheckProblem::Kind::kNotWritten},
       false},
      {"unreadable",
       "missing.txt",
       true,
       false,
       nullptr,
       0,
       {},
       {ssp::CheckProblem::Kind::kUnreadable},
       false},
      {"the parse refuses",
       "refused.txt",
       true,
       false,
       nullptr,
       0,
       {},
       {ssp::CheckProblem::Kind::kParseFailed},
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryFiles memory;
    memory.files = {{"a.txt", "a\\yb\\e"}, {"locked", "a\\yb\\e"}, {"refused.txt", "REFUSE"}};
    ssp::CheckSession session(Options(c.fix, c.diff), memory.Io(), EngineParse);
    const std::vector<ssp::ScriptFile> files{{c.path, c.path, false}};
    // Setups go with files by index, so both lists need the same length and order.
    const std::vector<ssp::FileSetup> setups{session.SetupFor(c.path)};
    const std::vector<ssp::FileReport> reports = session.CheckFiles(files, setups);
    ASSERT_EQ(reports.size(), 1u);
    const ssp::FileReport& r = reports[0];
    if (c.written == nullptr) {
      EXPECT_TRUE(memory.written.empty());
    } else {
      // operator[] adds an empty entry for a path that was not written, so a missing write shows
      // as a failed comparison.
      EXPECT_EQ(memory.written[c.path], c.written);
    }
    EXPECT_EQ(r.fixed, c.fixed);
    EXPECT_EQ(Rules(r.findings), c.rules_left);
    std::vector<ssp::CheckProblem::Kind> kinds;
    for (const ssp::CheckProblem& p : r.problems) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, c.problems);
    EXPECT_EQ(!r.diff.empty(), c.diff_made);
  }
}

// The fixture ghost, read from disk; what the session writes is kept in memory.
struct FixtureGhost {
  fs::path master = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master";
  std::map<std::string, std::string> written;

  ssp::CheckIo Io() {
    ssp::CheckIo io;
    const ssp::CheckIo disk = ssp::DiskIo();
    // What was written comes first, so a later Check sees the fixed text while the fixture on disk
    // stays unchanged. The disk reader is copied into the callback because disk ends with this
    // function.
    io.read = [this, read = disk.read](const std::string& path) {
      const auto it = written.find(path);
      return it != written.end() ? it->second : read(path);
    };
    io.write = [this](const std::string& path, std::string_view bytes) {
      written[path] = std::string(bytes);
    };
    return io;
  }

  // Each call builds a new session, so only written carries over from one call to the next. Names
  // are relative to master and come back as reports in the same order.
  std::vector<ssp::FileReport> Check(bool fix, const std::vector<std::string>& names) {
    ssp::SessionOptions options = Options(fix, false);
    options.choices.dialect = "auto";
    ssp::CheckSession session(options, Io(), EngineParse);
    std::vector<ssp::ScriptFile> files;
    std::vector<ssp::FileSetup> setups;
    for (const std::string& name : names) {
      const std::string path = (master / name).string();
      files.push_back({name, path, false});
      setups.push_back(session.SetupFor(path));
    }
    return session.CheckFiles(files, setups);
  }
};

// source must be the text the findings were made on, since their line and column are worked out
// from it. The message is included, so equal lists mean equal wording too.
std::vector<std::string> Places(const ssp::SourceText& source,
                                const std::vector<ssp::Finding>& findings) {
  std::vector<std::string> places;
  for (const ssp::Finding& f : findings)
    places.push_back(ssp::test_support::LineColumn(source, f) + " " +
                     std::string(ssp::RuleName(f.rule)) + " " + f.message);
  return places;
}

TEST(CheckSession, AGhostsFixedDictionaryIsCheckedAgainWithTheOthers) {
  FixtureGhost ghost;
  const std::vector<ssp::FileReport> fixed = ghost.Check(true, {"talk/planted.dic", "more.txt"});
  ASSERT_EQ(fixed.size(), 2u);
  // The path as the session was given it, which it writes back to.
  const std::string planted = (ghost.master / "talk/planted.dic").string();
  ASSERT_TRUE(ghost.written.contains(planted));
  EXPECT_GT(fixed[0].fixed, 0u);
  // The ghost does not load more.txt, so its report carries the mark and no source, and must not
  // be dereferenced.
  EXPECT_TRUE(fixed[1].not_loaded);
  EXPECT_FALSE(fixed[1].source);
  // What is left after the fix is what a fresh check of the fixed files finds.
  const std::vector<ssp::FileReport> fresh = ghost.Check(false, {"talk/planted.dic"});
  EXPECT_EQ(Places(*fixed[0].source, fixed[0].findings),
            Places(*fresh[0].source, fresh[0].findings));
}

TEST(CheckSession, ADocumentIsCheckedAsItsFileIs) {
  FixtureGhost ghost;
  const std::vector<ssp::FileReport> batch = ghost.Check(false, {"talk/planted.dic"});
  ASSERT_TRUE(batch[0].source);

  ssp::SessionOptions options = Options(false, false);
  options.choices.dialect = "auto";
  std::size_t reads = 0;
  // One version answers for all paths, so changing it makes each file look changed at once.
  std::string version = "1";
  ssp::CheckIo io;
  io.read = [&reads, read = ssp::DiskIo().read](const std::string& path) {
    ++reads;
    return read(path);
  };
  io.version = [&version](const std::string&) { return version; };
  ssp::CheckSession session(options, io, EngineParse);
  const std::string path = (ghost.master / "talk" / "planted.dic").string();
  // The document starts with the same bytes as the file, so any difference in findings comes from
  // the way it is checked.
  std::string text = batch[0].source->file;
  const ssp::FileSetup setup = session.SetupFor(path);
  const ssp::DocumentCheck first = session.CheckDocument(path, text, setup, {}, {});
  EXPECT_TRUE(first.dictionary);
  EXPECT_EQ(Places(first.check.source, first.check.findings),
            Places(*batch[0].source, batch[0].findings));

  // The other dictionaries are kept while their versions hold, and read again when they change.
  const std::size_t reads_of_first = reads;
  EXPECT_GT(reads_of_first, 0u);
  session.CheckDocument(path, text, setup, {}, {});
  EXPECT_EQ(reads, reads_of_first);
  version = "2";
  session.CheckDocument(path, text, setup, {}, {});
  EXPECT_EQ(reads, 2 * reads_of_first);
}

// Every file below folder by its path relative to it, as bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    // lexically_relative compares the paths as text, which works because the iterator's paths
    // begin with folder as given, ".." included. Braces with two iterators build the string from
    // the whole stream.
    files[e.path().lexically_relative(folder).generic_string()] = {
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

// Each checked file's name and its findings' places, of a check of every file collected.
std::vector<std::string> CheckAll(ssp::CheckSession& session,
                                  const std::vector<ssp::ScriptFile>& files,
                                  const std::string& prefix) {
  std::vector<ssp::FileSetup> setups;
  for (const ssp::ScriptFile& file : files) setups.push_back(session.SetupFor(file.path));
  const std::vector<ssp::FileReport> reports = session.CheckFiles(files, setups);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A file without a source was not checked, so neither its name nor any finding is listed.
    if (!reports[i].source) continue;
    // The name with "/" between folders, as a map names its files on every system.
    out.push_back(fs::path(files[i].name.substr(prefix.size())).generic_string());
    // The indent keeps findings apart from file names in the one flat list.
    for (const std::string& place : Places(*reports[i].source, reports[i].findings))
      out.push_back("  " + place);
  }
  return out;
}

TEST(CheckSession, AGhostGivenAsAMapIsCheckedAsItsFolderOnDisk) {
  const fs::path kGhosts[] = {fs::path(SSP_YAYA_FIXTURES) / "ghost",
                              fs::path(SSP_YAYA_FIXTURES) / ".." / "yaya_data" / "ghost_en",
                              fs::path(SSP_YAYA_FIXTURES) / ".." / "shells"};
  for (const fs::path& folder : kGhosts) {
    SCOPED_TRACE(folder.string());
    ssp::SessionOptions options = Options(false, false);
    options.choices.dialect = "auto";
    ssp::CheckSession on_disk(options, ssp::DiskIo(), EngineParse);
    std::vector<std::string> problems;
    ssp::WalkSkips disk_skips;
    const std::vector<ssp::ScriptFile> disk_files =
        on_disk.CollectFiles({folder.string()}, problems, &disk_skips);
    ASSERT_TRUE(problems.empty());
    // Only the length of the prefix is used, so the "/" also stands for another separator of the
    // same width.
    const std::vector<std::string> expected = CheckAll(on_disk, disk_files, folder.string() + "/");

    const ssp::ghost::MapTree tree(FilesBelow(folder));
    ssp::CheckIo io;
    io.read = [&tree](const std::string& path) {
      std::optional<std::string> bytes = tree.Read(path);
      // Read reports an absent file by an empty optional, whereas the read callback reports
      // failure by throwing, as in MemoryFiles.
      if (!bytes) throw std::runtime_error("cannot read " + path);
      return *bytes;
    };
    // The session gets a pointer, so tree is declared before in_map and outlives it.
    io.ghost_tree = &tree;
    ssp::CheckSession in_map(options, io, EngineParse);
    ssp::WalkSkips map_skips;
    const std::vector<ssp::ScriptFile> map_files = ssp::CollectScriptsIn(tree, "", &map_skips);
    EXPECT_EQ(CheckAll(in_map, map_files, ""), expected);
    // The same files found, each marked alike where its name says it holds no script.
    std::vector<std::string> disk_names, map_names;
    for (const ssp::ScriptFile& f : disk_files)
      disk_names.push_back(fs::path(f.name.substr(folder.string().size() + 1)).generic_string() +
                           (f.named_as_no_script ? " (no script)" : "") +
                           (f.shell_definition ? " (shell)" : ""));
    for (const ssp::ScriptFile& f : map_files)
      map_names.push_back(f.name + (f.named_as_no_script ? " (no script)" : "") +
                          (f.shell_definition ? " (shell)" : ""));
    // Compared in order, so both ways of collecting must list the files in the same sequence, not
    // just find the same ones.
    EXPECT_EQ(map_names, disk_names);
    EXPECT_EQ(map_skips.definition_folders, disk_skips.definition_folders);
  }
}

}  // namespace
