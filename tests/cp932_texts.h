// Texts of the command layer in code page 932, as a host script sees them.
#pragma once

namespace cp932 {
inline constexpr char kObject[] = "\203I\203u\203W\203F\203N\203g";   // オブジェクト
inline constexpr char kElements[] = "\211\360\220\315\227v\221f";     // 解析要素
inline constexpr char kKinds[] = "\211\360\220\315\216\355\225\312";  // 解析種別
inline constexpr char kTag[] = "\203^\203O";                          // タグ
inline constexpr char kMetaChar[] = "\203\201\203^\225\266\216\232";  // メタ文字
inline constexpr char kError[] = "\203G\203\211\201[";                // エラー
inline constexpr char kString[] = "\225\266\216\232\227\361";         // 文字列
inline constexpr char kObjectNotFound[] =  // オブジェクトが特定できません。
    "\203I\203u\203W\203F\203N\203g\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202"
    "\361\201B";
inline constexpr char kElementsNotFound[] =  // 解析要素が特定できません。
    "\211\360\220\315\227v\221f\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202\361"
    "\201B";
inline constexpr char kKindsNotFound[] =  // 解析種別が特定できません。
    "\211\360\220\315\216\355\225\312\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202"
    "\361\201B";
inline constexpr char kDuplicateSpCmd[] =  // 『SP_CMD』(tag=0)が重複しています。
    "\201wSP_CMD\201x(tag=0)\202\252\217d\225\241\202\265\202\304\202\242\202\334\202\267\201B";
inline constexpr char kDescription[] =  // さくらスクリプト解析
    "\202\263\202\255\202\347\203X\203N\203\212\203v\203g\211\360\220\315";
inline constexpr char kDefinition[] = "{\203O\203\213\201[\203v}A,B,C";  // {グループ}A,B,C
inline constexpr char kSo[] = "\203\\";                                  // ソ
}  // namespace cp932
