/*
 * Turns file URIs into local paths and back, byte by byte, so a multi-byte UTF-8 character is
 * escaped as several %XX groups and rebuilt from them.
 */
#include <algorithm>

#include "server.h"

namespace ssp::lsp {

namespace {

// Gives -1 for a character that is no hex digit, which PathOfUri tests before it combines two
// digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Gives nullopt unless the scheme matches, in either letter case, and a slash follows the
// authority.
std::optional<std::string> PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); }))
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  uri.remove_prefix(slash);  // the authority, "localhost" or none
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A % without two hex digits after it, as in "%zz" or a final "%4", stays as written.
    if (uri[i] == '%' && i + 2 < uri.size() + 0 && HexValue(uri[i + 1]) >= 0 &&
        HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
#ifdef _WIN32
  // Runs after decoding, so "/c%3A/x" also becomes "c:/x".
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

// Outside Windows the path must begin with a slash, or its first part would read as the authority.
std::string UriOfPath(std::string_view path) {
  std::string uri = "file://";
#ifdef _WIN32
  uri += '/';
#endif
  constexpr const char* kHex = "0123456789ABCDEF";
  for (const char c : path) {
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15, not negative ones.
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
#ifdef _WIN32
    if (c == '\\') {
      uri += '/';
      continue;
    }
    if (c == ':') {
      uri += c;
      continue;
    }
#endif
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}
}  // namespace ssp::lsp
