// What the parts of the host runtime call in each other: the value store (values.cpp), the
// command registry (commands.cpp) and the exported functions (ruvo_exports.cpp).
#pragma once

#include <cstdint>

#include "ruvo_api.h"

namespace ssp::druvo::detail {

// The value store: the work of the exported functions about values.
std::int32_t VarToStr(druvo_value value, char* buffer, std::int32_t size);
std::int32_t VarToInt(druvo_value value);
druvo_value VarNew(const char* text);
void IntToVar(std::int32_t integer, druvo_value value);
void StrToVar(const char* text, druvo_value value);
void BinToVar(const void* bytes, std::int32_t length, druvo_value value);
druvo_value GroupFindMember(druvo_value group, const char* name);
void VarFree(druvo_value value);
void AryCreate(druvo_value value);
void AryAdd(druvo_value array, druvo_value item);
druvo_value AryGet(druvo_value array, std::int32_t index);

// Raises unless value is live.
void CheckLive(druvo_value value);
// Whether value is live and no array or group owns it: a value a command may return.
bool IsLiveAndFree(druvo_value value);

// The command registry. Whether a command call is running, during which the values cannot be
// reset; and the work of the three exported functions about commands.
bool CallRunning();
std::int32_t CheckTag(std::int32_t tag);
std::int32_t AddFunction(const char* name, const char* definition, druvo_handler handler,
                         std::int32_t tag);
druvo_value GetFuncArg(druvo_call call, std::int32_t index);

}  // namespace ssp::druvo::detail
