// The fourteen functions that plug-ins import, by their C names: each counts its call and hands
// over to the value store or the command registry.
#include "druvo_host.h"
#include "runtime_internal.h"
#include "ruvo_api.h"

namespace ssp::druvo {
namespace {
// Forms the C boundary between plug-ins and the runtime: each exported function raises its own
// counter here, then forwards its arguments unchanged to the function in detail that does the
// work. Results and exceptions pass straight back to the plug-in. The counters are plain integers
// without locking, which relies on the runtime being used from one thread.
CallCounts g_counts;
}  // namespace

// Returns the running counters themselves, not a snapshot: to compare before and after, a caller
// has to copy the struct first.
const CallCounts& Counts() { return g_counts; }
void ResetCounts() { g_counts = {}; }

}  // namespace ssp::druvo

using ssp::druvo::g_counts;
namespace detail = ssp::druvo::detail;

extern "C" {

// The second argument is accepted for the signature's sake and ignored.
std::int32_t DRUVO_CALL ruvo_check_tag(std::int32_t tag, std::int32_t) {
  ++g_counts.check_tag;
  return detail::CheckTag(tag);
}

std::int32_t DRUVO_CALL ruvo_addFunction(const char* name, const char* definition,
                                         druvo_handler handler, std::int32_t tag) {
  // Counted before the work, here as in the other exports, so a call that raises is counted too.
  ++g_counts.addFunction;
  return detail::AddFunction(name, definition, handler, tag);
}

// The call id works only while its handler runs, because Call removes the entry afterwards.
druvo_value DRUVO_CALL ruvo_getFuncArg(druvo_call call, std::int32_t index) {
  ++g_counts.getFuncArg;
  return detail::GetFuncArg(call, index);
}

std::int32_t DRUVO_CALL ruvo_var2str(druvo_value value, char* buffer, std::int32_t size) {
  ++g_counts.var2str;
  return detail::VarToStr(value, buffer, size);
}

std::int32_t DRUVO_CALL ruvo_var2int(druvo_value value) {
  ++g_counts.var2int;
  return detail::VarToInt(value);
}

druvo_value DRUVO_CALL ruvo_var_new(const char* text) {
  ++g_counts.var_new;
  return detail::VarNew(text);
}

void DRUVO_CALL ruvo_int2var(std::int32_t integer, druvo_value value) {
  ++g_counts.int2var;
  detail::IntToVar(integer, value);
}

void DRUVO_CALL ruvo_str2var(const char* text, druvo_value value) {
  ++g_counts.str2var;
  detail::StrToVar(text, value);
}

void DRUVO_CALL ruvo_bin2var(const void* bytes, std::int32_t length, druvo_value value) {
  ++g_counts.bin2var;
  detail::BinToVar(bytes, length, value);
}

druvo_value DRUVO_CALL ruvo_group_findMember(druvo_value group, const char* name) {
  ++g_counts.findMember;
  return detail::GroupFindMember(group, name);
}

void DRUVO_CALL ruvo_var_free(druvo_value value) {
  ++g_counts.var_free;
  detail::VarFree(value);
}

void DRUVO_CALL ruvo_ary_create(druvo_value value) {
  ++g_counts.ary_create;
  detail::AryCreate(value);
}

// Nothing is returned, so a plug-in learns of a failure only through the exception.
void DRUVO_CALL ruvo_ary_add(druvo_value array, druvo_value item) {
  ++g_counts.ary_add;
  detail::AryAdd(array, item);
}

druvo_value DRUVO_CALL ruvo_ary_get(druvo_value array, std::int32_t index) {
  ++g_counts.ary_get;
  return detail::AryGet(array, index);
}

}  // extern "C"
