// The host runtime's exported functions, as plug-ins call them. Every function raises a
// ssp::druvo::HostError (a std::exception) on a handle that is not live or a value of the wrong
// kind.
#pragma once

#include <cstdint>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define DRUVO_CALL __stdcall
#else
#define DRUVO_CALL
#endif

// On Windows druvo.def exports these functions by their plain names; elsewhere they are the
// library's visible symbols.
#if defined(_WIN32)
#define DRUVO_API
#else
#define DRUVO_API __attribute__((visibility("default")))
#endif

extern "C" {

typedef std::uint32_t druvo_value;  // a value handle; 0 is no value
typedef std::uint32_t druvo_call;   // the handle of one running command call
typedef druvo_value(DRUVO_CALL* druvo_handler)(druvo_call call);

// Raises when tag is already taken by a registered command.
DRUVO_API std::int32_t DRUVO_CALL ruvo_check_tag(std::int32_t tag, std::int32_t reserved);
// Registers a command; raises when its name or tag is taken.
DRUVO_API std::int32_t DRUVO_CALL ruvo_addFunction(const char* name, const char* definition,
                                                   druvo_handler handler, std::int32_t tag);
// The handle of argument index of a running call; raises for an unknown call or index.
DRUVO_API druvo_value DRUVO_CALL ruvo_getFuncArg(druvo_call call, std::int32_t index);
// Writes at most size bytes of the value's text and a NUL; returns the whole text's length.
DRUVO_API std::int32_t DRUVO_CALL ruvo_var2str(druvo_value value, char* buffer, std::int32_t size);
// The value as an integer (a text is read as a decimal number).
DRUVO_API std::int32_t DRUVO_CALL ruvo_var2int(druvo_value value);
// A new value holding text, or nothing when text is null.
DRUVO_API druvo_value DRUVO_CALL ruvo_var_new(const char* text);
DRUVO_API void DRUVO_CALL ruvo_int2var(std::int32_t integer, druvo_value value);
DRUVO_API void DRUVO_CALL ruvo_str2var(const char* text, druvo_value value);
// Stores exactly length bytes, zero bytes included.
DRUVO_API void DRUVO_CALL ruvo_bin2var(const void* bytes, std::int32_t length, druvo_value value);
// The member of group called name, or 0 when it has none.
DRUVO_API druvo_value DRUVO_CALL ruvo_group_findMember(druvo_value group, const char* name);
// Releases what the value holds; the handle stays usable and holds nothing.
DRUVO_API void DRUVO_CALL ruvo_var_free(druvo_value value);
// Makes the value an empty array in place.
DRUVO_API void DRUVO_CALL ruvo_ary_create(druvo_value value);
// Appends item to array, which takes it over.
DRUVO_API void DRUVO_CALL ruvo_ary_add(druvo_value array, druvo_value item);
// The handle of element index, or 0 when there is none.
DRUVO_API druvo_value DRUVO_CALL ruvo_ary_get(druvo_value array, std::int32_t index);

}  // extern "C"
