// Bytes written as hex, as "\\xHH" escapes and as JSON strings, for the machine-read outputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ssp {

// Lower-case hex of every byte.
std::string ToHex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);
// The same written at to (2 bytes for each byte); returns where it ended.
char* PutHex(char* to, std::string_view bytes);
// Appends byte as "\xHH".
void AppendHexEscape(std::string& out, unsigned char byte);
// Appends text (UTF-8) as a JSON string: quotes, backslashes and control characters escaped,
// every other byte as it is.
void AppendJsonString(std::string& out, std::string_view text);
// The characters of that string, without its quotes, written at to (at most kJsonBytesPerByte
// for each byte of text); returns where they ended.
inline constexpr std::size_t kJsonBytesPerByte = 6;
char* PutJsonChars(char* to, std::string_view text);
// utf8 with every control character as "\xHH" (at most kHexEscapeLength for each byte), so that
// it stays on one line; returns where it ended.
inline constexpr std::size_t kHexEscapeLength = 4;
char* PutControlsEscaped(char* to, std::string_view utf8);

// The bytes of a hex text (pairs of hex digits); raises std::invalid_argument otherwise.
std::string FromHex(std::string_view hex);

}  // namespace ssp
