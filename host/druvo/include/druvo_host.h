// The host runtime's side for programs that embed it: values, groups, the command registry,
// and loading plug-in modules. Everything runs on one thread; nothing is locked.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo_api.h"

#if defined(_WIN32) && defined(DRUVO_BUILDING)
#define DRUVO_HOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define DRUVO_HOST_API __declspec(dllimport)
#else
#define DRUVO_HOST_API __attribute__((visibility("default")))
#endif

namespace ssp::druvo {

// Raised by the runtime for a handle that is not live, a value of the wrong kind, or a misuse.
class DRUVO_HOST_API HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by the runtime when a new value would pass the most it holds at once. Call raises it
// again as it is, not as a ScriptError: the host ran out of room, the command did nothing wrong.
class DRUVO_HOST_API LimitError : public HostError {
 public:
  using HostError::HostError;
};

// An error raised inside a plug-in's command or entry point, as a script sees it: its message.
class DRUVO_HOST_API ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Kind : std::uint8_t { Nothing, Integer, String, Array, Group };

// Values. Every handle that these return is live until Release; the caller owns it.
DRUVO_HOST_API druvo_value NewNothing();
DRUVO_HOST_API druvo_value NewInt(std::int32_t value);
DRUVO_HOST_API druvo_value NewString(std::string_view bytes);
DRUVO_HOST_API druvo_value NewArray();
DRUVO_HOST_API druvo_value NewGroup();
// Adds a member holding nothing to group and returns its handle; the group owns it.
DRUVO_HOST_API druvo_value AddMember(druvo_value group, std::string_view name);
// Frees a value that nothing owns, with everything it holds.
DRUVO_HOST_API void Release(druvo_value value);

DRUVO_HOST_API bool IsLive(druvo_value value);
DRUVO_HOST_API Kind KindOf(druvo_value value);
DRUVO_HOST_API std::int32_t IntOf(druvo_value value);
// The bytes of a string value (or the decimal text of an integer, empty for nothing).
DRUVO_HOST_API std::string BytesOf(druvo_value value);
DRUVO_HOST_API std::size_t ArrayLength(druvo_value array);
DRUVO_HOST_API std::vector<druvo_value> ArrayItems(druvo_value array);
// The items of an array and the bytes of a string value in place, without a copy; valid until
// the value changes or is released.
DRUVO_HOST_API std::span<const druvo_value> ArrayView(druvo_value array);
DRUVO_HOST_API std::string_view StringView(druvo_value string);
DRUVO_HOST_API druvo_value FindMember(druvo_value group, std::string_view name);
// Number of live values, for tests that look for leaks.
DRUVO_HOST_API std::size_t LiveValueCount();
// Bytes that the pools of texts too long for a slot hold, for tests that look for memory kept
// after the texts of a size are all released (the pools give their blocks back then).
DRUVO_HOST_API std::size_t TextPoolBytes();
// The most values the runtime holds at once: kMaxValues unless a test set fewer. A value that
// would pass it is refused with a LimitError.
inline constexpr std::size_t kMaxValues = (std::size_t{1} << 26) - 1;
DRUVO_HOST_API std::size_t ValueLimit();
// Sets ValueLimit to limit, at most kMaxValues, for tests that reach it with few values; values
// already made stay.
DRUVO_HOST_API void SetValueLimit(std::size_t limit);
// Forgets every value, so that a long-running embedder (a fuzzer) starts afresh; handles given
// out before are unknown afterwards, and numbering starts again. Raises while a call runs.
DRUVO_HOST_API void ResetValues();

// A registered command.
struct Command {
  std::string name;
  std::string definition;
  std::int32_t tag;
  druvo_handler handler;
};
DRUVO_HOST_API std::vector<Command> Commands();
// Forgets every registered command (their tags become free again).
DRUVO_HOST_API void ClearCommands();

// Calls the command registered as name with the given argument handles, which stay the
// caller's. Returns the result handle (owned by the caller) or 0; an exception raised by the
// command is raised again as ScriptError with its message, but a LimitError as it is.
DRUVO_HOST_API druvo_value Call(std::string_view name, const std::vector<druvo_value>& args);

// How often each exported function was called since the last reset, for tests and benchmarks.
struct CallCounts {
  std::uint64_t var2str = 0, var2int = 0, var_new = 0, int2var = 0, str2var = 0, bin2var = 0,
                findMember = 0, var_free = 0, ary_create = 0, ary_add = 0, ary_get = 0,
                getFuncArg = 0, check_tag = 0, addFunction = 0;
};
DRUVO_HOST_API const CallCounts& Counts();
DRUVO_HOST_API void ResetCounts();

// A plug-in module loaded through the system's dynamic loader. The module stays loaded for the
// rest of the process, since the commands it registered point into it.
class DRUVO_HOST_API Plugin {
 public:
  // Loads the module at path and finds its four entry points; raises HostError when it cannot.
  explicit Plugin(const std::string& path);

  std::int32_t Require() const;
  std::int32_t Version() const;
  // Calls PluginInfo with the caller's buffer as it is.
  std::int32_t Info(char* buffer, std::int32_t size) const;
  // The description: PluginInfo into a buffer of the size it reports.
  std::string Description() const;
  // Lets the module register its commands; an exception it raises becomes a ScriptError.
  void Import() const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::int32_t(DRUVO_CALL* require_)() = nullptr;
  std::int32_t(DRUVO_CALL* version_)() = nullptr;
  std::int32_t(DRUVO_CALL* info_)(char*, std::int32_t) = nullptr;
  void(DRUVO_CALL* import_)() = nullptr;
};

}  // namespace ssp::druvo
