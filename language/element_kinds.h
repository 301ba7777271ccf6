// The kinds of element a parse yields, in the engine's order (the values of TSsMarkUpType), with
// their names for people and the labels a host script sees, both ways.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ssp::language {

enum class ElementKind : std::uint8_t {
  kTag,       // a backslash sequence that a tag pattern or the hook accepts
  kMetaChar,  // a percent sign and the word after it
  kError,     // a backslash sequence that an error pattern accepts, or that nothing does
  kString,    // plain text between the others
};
inline constexpr std::size_t kElementKindCount = 4;

// The names in English, by kind: "tag", "metachar", "error", "string".
inline constexpr std::array<std::string_view, kElementKindCount> kKindNames = {
    "tag",
    "metachar",
    "error",
    "string",
};

// The labels in code page 932 that the plug-in hands to a host script, and them by kind.
inline constexpr std::string_view kTagLabel = "\203^\203O";                          // タグ
inline constexpr std::string_view kMetaCharLabel = "\203\201\203^\225\266\216\232";  // メタ文字
inline constexpr std::string_view kErrorLabel = "\203G\203\211\201[";                // エラー
inline constexpr std::string_view kStringLabel = "\225\266\216\232\227\361";         // 文字列
inline constexpr std::array<std::string_view, kElementKindCount> kKindLabels = {
    kTagLabel, kMetaCharLabel, kErrorLabel, kStringLabel};

// The kind that a host's kind label (code page 932) names: the inverse of kKindLabels, with
// plain text for any other text. Inlined, each compare is of a length known here: a word or two.
constexpr ElementKind KindOfLabel(std::string_view label) {
  if (label == kTagLabel) return ElementKind::kTag;
  if (label == kMetaCharLabel) return ElementKind::kMetaChar;
  if (label == kErrorLabel) return ElementKind::kError;
  return ElementKind::kString;
}

// The name of kind.
constexpr std::string_view KindName(ElementKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

// The kind of an engine element type (a TSsMarkUpType value); plain text for any other value.
constexpr ElementKind KindOfMarkType(int type) {
  return type >= 0 && type < static_cast<int>(kElementKindCount) ? static_cast<ElementKind>(type)
                                                                 : ElementKind::kString;
}

}  // namespace ssp::language
