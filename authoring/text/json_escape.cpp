/*
 * Writes bytes as hex, hex escapes and JSON strings, and reads hex back. The Put functions write
 * through a bare pointer without checking for room or adding a terminating zero, so the caller
 * must provide space for the worst case. The Append functions provide it themselves, in the string
 * or in a small buffer.
 */
#include "json_escape.h"

#include <stdexcept>

namespace ssp {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

namespace {
char* PutHexEscape(char* to, unsigned char byte) {
  *to++ = '\\';
  *to++ = 'x';
  *to++ = kHexDigits[byte >> 4];
  *to++ = kHexDigits[byte & 15];
  return to;
}
}  // namespace

void AppendHexEscape(std::string& out, unsigned char byte) {
  char escaped[kHexEscapeLength];
  PutHexEscape(escaped, byte);
  out.append(escaped, sizeof escaped);
}

std::string ToHex(std::string_view bytes) {
  std::string hex;
  AppendHex(hex, bytes);
  return hex;
}

// bytes must not view out itself, since the resize may move the buffer it points into.
void AppendHex(std::string& out, std::string_view bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  PutHex(out.data() + at, bytes);
}

char* PutHex(char* to, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    *to++ = kHexDigits[c >> 4];
    *to++ = kHexDigits[c & 15];
  }
  return to;
}

void AppendJsonString(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  // Room for the worst case, cut back at the end to what was written: a letter and a line feed
  // reserve 2 + 2 * 6 = 14 bytes and use 5.
  out.resize(at + 2 + text.size() * kJsonBytesPerByte);
  char* to = out.data() + at;
  *to++ = '"';
  to = PutJsonChars(to, text);
  *to++ = '"';
  out.resize(static_cast<std::size_t>(to - out.data()));
}

char* PutJsonChars(char* to, std::string_view text) {
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up pass the test below; as negative values they
    // would be escaped as controls.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != '"' && b != '\\') {
      *to++ = c;
      continue;
    }
    *to++ = '\\';
    switch (b) {
      case '"':
      case '\\':
        *to++ = c;
        break;
      case '\n':
        *to++ = 'n';
        break;
      case '\r':
        *to++ = 'r';
        break;
      case '\t':
        *to++ = 't';
        break;
      default:
        *to++ = 'u';
        *to++ = '0';
        *to++ = '0';
        *to++ = kHexDigits[b >> 4];
        *to++ = kHexDigits[b & 15];
    }
  }
  return to;
}

char* PutControlsEscaped(char* to, std::string_view utf8) {
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Unlike in JSON strings, 0x7F is escaped and a backslash is not, so a line feed and the
    // literal text "\x0a" come out alike.
    if (b >= 0x20 && b != 0x7f)
      *to++ = c;
    else
      to = PutHexEscape(to, b);
  }
  return to;
}

std::string FromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Checked first, so that each step of the loop has a second digit to read; an empty text gives
  // no bytes.
  if (hex.size() % 2 != 0) throw std::invalid_argument("hex text of odd length");
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0)
      throw std::invalid_argument("not a hex digit in '" + std::string(hex) + "'");
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace ssp
