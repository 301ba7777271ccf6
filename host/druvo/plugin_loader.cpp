// Loading plug-in modules through the system's dynamic loader.
#include <cstring>
#include <vector>

#include "druvo_host.h"
#include "off_alignment_call.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ssp::druvo {
namespace {

#ifdef _WIN32
// Loads a plug-in module and turns its four named entry points into typed function pointers. The
// Plugin constructor opens the module and binds each name, raising HostError at the first failure,
// so a finished Plugin has all four pointers set. The other methods call through them with
// CallPlugin, and only Import translates exceptions.
void* OpenModule(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr)
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
#else
void* OpenModule(const std::string& path, std::string& error) {
  // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
  // instead of a later call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) error = dlerror();
  return module;
}

void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
#endif

// F is deduced from the field passed in, so the cast takes that field's signature and calling
// convention.
template <typename F>
void Bind(void* module, const std::string& path, const char* name, F& function) {
  void* symbol = FindSymbol(module, name);
  if (symbol == nullptr) throw HostError("druvo: " + path + " has no entry point " + name);
  function = reinterpret_cast<F>(symbol);
}

}  // namespace

Plugin::Plugin(const std::string& path) : path_(path) {
  std::string error;
  void* module = OpenModule(path, error);
  if (module == nullptr) throw HostError("druvo: " + error);
  Bind(module, path, "PluginRequire", require_);
  Bind(module, path, "PluginVersion", version_);
  Bind(module, path, "PluginInfo", info_);
  Bind(module, path, "ImportRuvoFunction", import_);
}

#if defined(_WIN32) && defined(__i386__)
void ThrowNoFunction() { throw HostError("a plug-in function to call is missing"); }
#endif

std::int32_t Plugin::Require() const { return CallPlugin(require_); }
std::int32_t Plugin::Version() const { return CallPlugin(version_); }
std::int32_t Plugin::Info(char* buffer, std::int32_t size) const {
  return CallPlugin(info_, buffer, size);
}

std::string Plugin::Description() const {
  // A null buffer of size 0 asks only for the length.
  const std::int32_t length = CallPlugin(info_, static_cast<char*>(nullptr), std::int32_t{0});
  if (length <= 0) return {};
  // One byte more than the plug-in is told of: for a length of 5 the buffer has 6 bytes, the last
  // staying zero if the plug-in keeps to its 5.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  CallPlugin(info_, buffer.data(), length);
  return std::string(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(length)));
}

// Unlike Call, this has no case for LimitError, which becomes a ScriptError as well.
void Plugin::Import() const {
  try {
    CallPlugin(import_);
  } catch (const std::exception& e) {
    throw ScriptError(e.what());
  } catch (...) {
    throw ScriptError("unknown exception");
  }
}

}  // namespace ssp::druvo
