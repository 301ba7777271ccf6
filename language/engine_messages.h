// The engine's messages, in code page 932, as a host script sees them, and how a front end reads
// the line number back out of the message for a faulty tag line.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace ssp::language {

// インデックスが範囲をこえています: an element index past the last element.
inline constexpr char kIndexOutOfRange[] =
    "\203C\203\223\203f\203b\203N\203X\202\252\224\315\210\315\202\360\202\261\202\246\202\304"
    "\202\242\202\334\202\267";
// 正しいエレメントタイプを返してください: a hook answered a kind that is none.
inline constexpr char kWrongElementType[] =
    "\220\263\202\265\202\242\203G\203\214\203\201\203\223\203g\203^\203C\203v\202\360\225\324"
    "\202\265\202\304\202\255\202\276\202\263\202\242";
// TagPattern表記ミス %d 行目: tag line %d (from 1) begins with neither a backslash nor "!".
inline constexpr char kFaultyTagLine[] = "TagPattern\225\134\213L\203~\203X %d \215s\226\332";
// 入力が長すぎます（2147483647 バイトまで）: a script longer than an element offset can hold.
inline constexpr char kInputTooLong[] =
    "\223\374\227\315\202\252\222\267\202\267\202\254\202\334\202\267\201i2147483647 "
    "\203o\203C\203g\202\334\202\305\201j";

namespace detail {
// Where "%d" stands in text (its size when nowhere); a loop, as find is not constant under
// every build's checks.
constexpr std::size_t PlaceholderAt(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] == 'd') return i;
  return text.size();
}
inline constexpr std::string_view kFaultyTagLineText = kFaultyTagLine;
inline constexpr std::size_t kLineAt = PlaceholderAt(kFaultyTagLineText);
inline constexpr std::string_view kFaultyTagLineBefore = kFaultyTagLineText.substr(0, kLineAt);
inline constexpr std::string_view kFaultyTagLineAfter = kFaultyTagLineText.substr(kLineAt + 2);
}  // namespace detail

// The message for faulty tag line `line` (from 1).
inline std::string FaultyTagLineMessage(long long line) {
  return std::string(detail::kFaultyTagLineBefore) + std::to_string(line) +
         std::string(detail::kFaultyTagLineAfter);
}

// The line number in a message for a faulty tag line; 0 for any other message.
inline long FaultyTagLineOf(std::string_view message) {
  if (!message.starts_with(detail::kFaultyTagLineBefore) ||
      !message.ends_with(detail::kFaultyTagLineAfter))
    return 0;
  const std::string_view digits = message.substr(
      detail::kFaultyTagLineBefore.size(),
      message.size() - detail::kFaultyTagLineBefore.size() - detail::kFaultyTagLineAfter.size());
  long line = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
  return error == std::errc() && end == digits.data() + digits.size() ? line : 0;
}

// What one of the engine's messages says, in English, for a front end to show beside it; the
// message itself where it is none of the engine's. A faulty tag line's
// message says which line: FaultyTagLineOf reads it.
inline std::string_view EngineMessageReason(std::string_view message) {
  if (message == kIndexOutOfRange) return "an element index is past the last element";
  if (message == kWrongElementType) return "a hook answered a kind of element that is none";
  if (message == kInputTooLong) return "the script is longer than 2147483647 bytes";
  if (FaultyTagLineOf(message) > 0)
    return "a tag line begins with neither a backslash (a tag) nor \"!\" (an error tag)";
  return message;
}

}  // namespace ssp::language
