// The code page 932 texts through which SP_CMD and a host script meet: the members of the
// script's group (the kind labels of the elements are the language's, element_kinds.h). The
// plug-in writes them; host programs (ssparse, the benchmarks, the fuzzers) find them here. The
// tests keep their own copies, so that a wrong text here is caught.
#pragma once

#include <string_view>

namespace ssp::sp_cmd {

inline constexpr char kObjectMember[] = "\203I\203u\203W\203F\203N\203g";   // オブジェクト
inline constexpr char kElementsMember[] = "\211\360\220\315\227v\221f";     // 解析要素
inline constexpr char kKindsMember[] = "\211\360\220\315\216\355\225\312";  // 解析種別

}  // namespace ssp::sp_cmd
