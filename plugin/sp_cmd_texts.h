// The code page 932 texts through which SP_CMD and a host script meet: the members of the
// script's group and the kind labels of the elements. The plug-in writes them; host programs
// (ssparse, the benchmarks, the fuzzers) find them here. The tests keep their own copies, so
// that a wrong text here is caught.
#pragma once

#include <string_view>

namespace sp_cmd {

inline constexpr char kObjectMember[] = "\203I\203u\203W\203F\203N\203g";   // オブジェクト
inline constexpr char kElementsMember[] = "\211\360\220\315\227v\221f";     // 解析要素
inline constexpr char kKindsMember[] = "\211\360\220\315\216\355\225\312";  // 解析種別

inline constexpr std::string_view kTagLabel = "\203^\203O";                          // タグ
inline constexpr std::string_view kMetaCharLabel = "\203\201\203^\225\266\216\232";  // メタ文字
inline constexpr std::string_view kErrorLabel = "\203G\203\211\201[";                // エラー
inline constexpr std::string_view kStringLabel = "\225\266\216\232\227\361";         // 文字列

// The kind labels by TSsMarkUpType (mtTag, mtMetaChar, mtError, mtString).
inline constexpr std::string_view kKindLabels[] = {kTagLabel, kMetaCharLabel, kErrorLabel,
                                                   kStringLabel};

}  // namespace sp_cmd
