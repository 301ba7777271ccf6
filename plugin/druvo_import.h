// The functions that the plug-in imports by name from the host runtime. Any of them may raise an
// exception, which passes through the plug-in to the host.
#pragma once

#include "druvo_import_types.h"

extern "C" {
// Raises when tag cannot be used.
std::int32_t RUVO_CALL ruvo_check_tag(std::int32_t tag, std::int32_t reserved);
std::int32_t RUVO_CALL ruvo_addFunction(const char* name, const char* definition,
                                        CommandHandler handler, std::int32_t tag);
ValueHandle RUVO_CALL ruvo_getFuncArg(CallHandle call, std::int32_t index);
// Writes at most size bytes and a NUL (the buffer holds size + 1); returns the whole length.
std::int32_t RUVO_CALL ruvo_var2str(ValueHandle value, char* buffer, std::int32_t size);
std::int32_t RUVO_CALL ruvo_var2int(ValueHandle value);
ValueHandle RUVO_CALL ruvo_var_new(const char* text);
void RUVO_CALL ruvo_int2var(std::int32_t integer, ValueHandle value);
void RUVO_CALL ruvo_str2var(const char* text, ValueHandle value);
void RUVO_CALL ruvo_bin2var(const void* bytes, std::int32_t length, ValueHandle value);
// The member itself (changed in place by the plug-in), or 0 when there is none.
ValueHandle RUVO_CALL ruvo_group_findMember(ValueHandle group, const char* name);
void RUVO_CALL ruvo_var_free(ValueHandle value);
void RUVO_CALL ruvo_ary_create(ValueHandle value);
// Appends item, which the array takes over.
void RUVO_CALL ruvo_ary_add(ValueHandle array, ValueHandle item);
ValueHandle RUVO_CALL ruvo_ary_get(ValueHandle array, std::int32_t index);
}
