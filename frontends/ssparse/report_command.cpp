// ssparse report: what a ghost is made of and what its scripts use, as the report builder finds
// it, printed as text or JSON.
#include <filesystem>
#include <iostream>
#include <mutex>

#include "builtin_patterns.h"
#include "check_session.h"
#include "file_tree.h"
#include "ghost_report.h"
#include "tool.h"
#include "tool_io.h"

namespace ssp::cli {

int Tool::Report() {
  const std::filesystem::path folder = options_.ghost;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::cerr << "ssparse: " << folder.string()
              << ": no such folder; name a ghost's folder (the one that holds ghost/master) or its "
                 "master folder\n";
    return kExitUsage;
  }
  // The tree's root is absolute, so that the dictionaries' paths, which the ghost's configuration
  // may lead above the root, are read as they are.
  const ssp::ghost::DiskTree tree(std::filesystem::absolute(folder, error));
  const ssp::ParseSetup setup{std::string(ssp::kBuiltinTags), std::string(ssp::kBuiltinMetas)};
  const ssp::ParseScript parse = PluginParse();
  ssp::GhostReport report =
      ssp::BuildGhostReport(tree, "", [&](std::string_view cp932) { return parse(cp932, setup); });
  report.folder = options_.ghost;
  if (report.dialect.empty() && report.name.empty() && report.shells.empty()) {
    std::cerr << "ssparse: " << folder.string()
              << ": no ghost here: neither ghost/master/descript.txt nor descript.txt names a "
                 "ghost; name a ghost's folder or its master folder\n";
    return kExitUsage;
  }
  std::cout << (options_.report_format == "json" ? ssp::GhostReportJson(report)
                                                 : ssp::GhostReportText(report));
  return 0;
}

}  // namespace ssp::cli
