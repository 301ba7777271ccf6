// The parser's table of resource strings (code page 932).
#pragma once

#include "Classes.h"

namespace ssparser_strings {

// インデックスが範囲をこえています
inline constexpr classlib::TResourceString kIndexOutOfRange{
    1,
    "\203C\203\223\203f\203b\203N\203X\202\252\224\315\210\315\202\360\202\261\202\246\202\304"
    "\202\242\202\334\202\267"};
// 正しいエレメントタイプを返してください
inline constexpr classlib::TResourceString kWrongElementType{
    2,
    "\220\263\202\265\202\242\203G\203\214\203\201\203\223\203g\203^\203C\203v\202\360\225\324"
    "\202\265\202\304\202\255\202\276\202\263\202\242"};
// TagPattern表記ミス %d 行目
inline constexpr classlib::TResourceString kTagPatternError{
    3, "TagPattern\225\134\213L\203~\203X %d \215s\226\332"};
// 入力が長すぎます（2147483647 バイトまで）
inline constexpr classlib::TResourceString kInputTooLong{
    4,
    "\223\374\227\315\202\252\222\267\202\267\202\254\202\334\202\267\201i2147483647 "
    "\203o\203C\203g\202\334\202\305\201j"};

}  // namespace ssparser_strings
