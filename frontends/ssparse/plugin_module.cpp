// Where ssparse finds the plug-in module, and the lead-byte set it has the module use.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tool.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ssp::cli {
namespace {

#ifdef _WIN32
constexpr const char* kModuleName = "vozizirozeda.dll";
#else
constexpr const char* kModuleName = "vozizirozeda.so";
#endif

std::filesystem::path ExecutableDir() {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::string(path, n)).parent_path();
#else
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
#endif
}

}  // namespace

// The module built beside the tool, else the installed one.
std::string DefaultPluginPath() {
  const std::filesystem::path beside = ExecutableDir() / kModuleName;
  std::error_code ec;
  if (std::filesystem::exists(beside, ec)) return beside.string();
  return SSP_INSTALLED_PLUGIN;
}

// Gives the module the lead-byte set asked for. On Linux the module derives it from the locale
// when it is loaded; on Windows the system's ANSI code page holds.
void ChooseCodePage(const std::string& codepage) {
#ifdef _WIN32
  const bool is_932 = GetACP() == 932;
  if ((codepage == "932") != is_932)
    std::cerr << "ssparse: note: on Windows the module uses the system's ANSI code page ("
              << GetACP() << "), not --codepage " << codepage << "\n";
#else
  setenv("LC_ALL", codepage == "932" ? "ja_JP.UTF-8" : "C", 1);
#endif
}

ssp::druvo::SpSession& Tool::Session() {
  if (!session_) {
    ChooseCodePage(options_.codepage);
    session_.emplace(options_.plugin.empty() ? DefaultPluginPath() : options_.plugin);
  }
  return *session_;
}

}  // namespace ssp::cli
