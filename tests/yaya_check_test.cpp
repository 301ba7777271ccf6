// The checker's rules on the scripts of the fixture ghost: every planted mistake found where it
// is written in the dictionary, and nothing that YAYA computes or that is data reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LeadBytes.h"
#include "builtin_elements.h"
#include "check_dialect.h"
#include "yaya.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

TEST(YayaCheck, FindsThePlantedMistakesWhereTheyAreWritten) {
  const fs::path master = fs::path(SSP_YAYA_FIXTURES) / "ghost" / "master";
  const auto ghost = ssp::dialects::yaya::DiscoverGhost(master);
  ASSERT_TRUE(ghost);
  std::vector<ssp::dialects::Dictionary> dictionaries;
  for (const auto& f : ghost->loaded)
    dictionaries.push_back({f.path.string(), ReadAll(f.path), f.encoding});
  const std::vector<ssparse::FileCheck> checks = ssparse::CheckDictionaries(
      ssp::dialects::yaya::YayaDialect(), dictionaries, {}, [](std::string_view cp932) {
        return ssp_bench::BuiltinSetElements(std::string(cp932),
                                             codepage::LeadBytesOfCodePage(932));
      });
  std::vector<std::string> found;
  for (std::size_t k = 0; k < checks.size(); ++k)
    for (const ssparse::Finding& f : checks[k].findings)
      found.push_back(fs::relative(ghost->loaded[k].path, master).generic_string() + ":" +
                      std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + " " + f.rule +
                      " " + f.text);
  // planted.dic also holds a link built with +, %(...) in a tag's brackets and after a backslash,
  // the ghost's %username, text and file functions' arguments: none of them is reported.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "talk/planted.dic:4:13 unknown-tag \\y",
                       "talk/planted.dic:5:8 unknown-tag ",  // \s[] has an empty parameter
                       "talk/planted.dic:6:5 open-section \\_a[OnLink]",
                       "talk/planted.dic:11:24 unknown-meta %selfnam",
                       "talk/planted.dic:12:6 unknown-tag \\y",         // after a macro's text
                       "talk/planted.dic:14:6 unknown-tag \\y",         // on a continued line
                       "talk/planted.dic:17:4 unknown-tag [Yes,OnYes",  // in a here-document
                   }));
}

}  // namespace
