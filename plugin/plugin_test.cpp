// The module's four exported entry points.
#include <cstring>

#include "dll_plugin_helper.h"
#include "dll_ssparser_function.h"
#include "sp_cmd_contract.h"

// On Windows a .def file exports the entry points undecorated; elsewhere they are the only
// symbols with default visibility.
#ifdef _WIN32
#define PLUGIN_EXPORT RUVO_HOST_ENTRY
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {
const char kDescription[] =
    "\202\263\202\255\202\347\203X\203N\203\212\203v\203g\211\360\220\315";  // さくらスクリプト解析
constexpr std::int32_t kDescriptionLength = sizeof kDescription - 1;  // 20
}  // namespace

extern "C" {

PLUGIN_EXPORT std::int32_t RUVO_CALL PluginRequire() { return 1; }

PLUGIN_EXPORT std::int32_t RUVO_CALL PluginVersion() { return 1; }

// Copies up to size bytes of the description and a NUL (the buffer holds size + 1 bytes).
PLUGIN_EXPORT std::int32_t RUVO_CALL PluginInfo(char* buffer, std::int32_t size) {
  if (buffer != nullptr && size > 0) {
    const std::int32_t n = size < kDescriptionLength ? size : kDescriptionLength;
    std::memcpy(buffer, kDescription, static_cast<std::size_t>(n));
    buffer[n] = '\0';
  }
  return kDescriptionLength;
}

PLUGIN_EXPORT void RUVO_CALL ImportRuvoFunction() {
  RegisterFunction(ssp::sp_cmd::kCommand, "{\203O\203\213\201[\203v}A,B,C", 0,
                   ProcSpCmd,  // {グループ}A,B,C
                               // さくらスクリプトパーサコマンドUI
                   "\202\263\202\255\202\347\203X\203N\203\212\203v\203g\203p\201[\203T\203R\203}"
                   "\203\223\203hUI",
                   "SP_CMD");
}

}  // extern "C"
