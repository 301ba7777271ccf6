// The host's functions as the runtime defines them and as the plug-in imports them, in one
// translation unit: a parameter, result or calling convention that differs between the two
// declarations is a conflicting declaration of a C function, which the compiler refuses.
#include <type_traits>

#include "druvo_import.h"
#include "ruvo_api.h"

static_assert(std::is_same_v<ValueHandle, druvo_value>);
static_assert(std::is_same_v<CallHandle, druvo_call>);
static_assert(std::is_same_v<CommandHandler, druvo_handler>);
