// The words through which a host script and the plug-in's SP_CMD meet: the members of the
// script's group (code page 932) and the subcommand names (SP_CMD folds ASCII capitals before it
// compares). The plug-in reads and writes them; host programs (ssparse, the benchmarks, the
// fuzzers) speak them from here. The kind labels of the elements are element_kinds.h's. The
// tests keep their own copies, so that a wrong word here is caught.
#pragma once

#include <string_view>

namespace ssp::sp_cmd {

// The command that the plug-in registers and host scripts call.
inline constexpr char kCommand[] = "SP_CMD";

// The members of a script's group.
inline constexpr char kObjectMember[] = "\203I\203u\203W\203F\203N\203g";   // オブジェクト
inline constexpr char kElementsMember[] = "\211\360\220\315\227v\221f";     // 解析要素
inline constexpr char kKindsMember[] = "\211\360\220\315\216\355\225\312";  // 解析種別

// The subcommands: "create" makes the group's parser object; the others act on it.
inline constexpr std::string_view kCreate = "create";
inline constexpr std::string_view kEscapeInvalidMetaSet = "eimset";
inline constexpr std::string_view kEscapeInvalidMetaGet = "eimget";
inline constexpr std::string_view kLeaveEscapeSet = "leset";
inline constexpr std::string_view kLeaveEscapeGet = "leget";
inline constexpr std::string_view kTagPatternSet = "tagset";
inline constexpr std::string_view kTagPatternGet = "tagget";
inline constexpr std::string_view kMetaPatternSet = "metaset";
inline constexpr std::string_view kMetaPatternGet = "metaget";
inline constexpr std::string_view kInputStringSet = "isset";
inline constexpr std::string_view kInputStringGet = "isget";
inline constexpr std::string_view kMatch = "match";
inline constexpr std::string_view kGetParam = "getparam";
inline constexpr std::string_view kEscapeParam = "escparam";

}  // namespace ssp::sp_cmd
