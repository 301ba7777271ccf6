/*
 * Converts between paths and file: URIs as plain text, without asking the file system.
 * FileUriOfPath chooses a prefix by the form of the path and percent-encodes the rest;
 * PathOfFileUri splits off the authority first and decodes escapes only in what follows. Windows
 * paths come back with "/" between folders, so a round trip may change their separators.
 */
#include "file_uri.h"

#include <algorithm>

namespace ssp {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// RFC 3986's unreserved characters and the "/" between segments: written as they are.
bool IsPlainPathByte(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendPercentEncoded(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    if (IsPlainPathByte(c)) {
      out += c;
      continue;
    }
    // Unsigned, so that the shift gives an index from 0 to 15 for bytes above 0x7F too: 0xE3
    // becomes "%E3".
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

// "C:" and what follows: a path on a drive.
bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

}  // namespace

std::string FileUriOfPath(std::string_view path, PathStyle style) {
  std::string generic(path);
  if (style == PathStyle::kWindows) std::replace(generic.begin(), generic.end(), '\\', '/');
  std::string out;
  out.reserve(generic.size() + 8);
  std::string_view rest = generic;
  if (style == PathStyle::kWindows && HasDriveLetter(rest)) {
    out = "file:///";
    out += rest.substr(0, 2);  // the drive's colon stays as it is, as editors expect it
    rest.remove_prefix(2);
  } else if (style == PathStyle::kWindows && rest.starts_with("//")) {
    out = "file:";  // "//server/share/...": the server is the authority
  } else if (rest.starts_with('/')) {
    out = "file://";
  }
  // A relative path arrives here with out still empty; its colons are encoded ("a:b" gives
  // "a%3Ab"), so its start cannot be taken for a scheme.
  AppendPercentEncoded(out, rest);
  return out;
}

std::optional<std::string> PathOfFileUri(std::string_view uri, PathStyle style) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); }))
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // Cut before decoding, so that an escaped "%3F" or "%23" stays part of the file name.
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = uri.substr(0, slash);
  uri.remove_prefix(slash);
  std::string path;
  path.reserve(uri.size() + authority.size() + 2);
  if (style == PathStyle::kWindows && !authority.empty() && authority != "localhost") {
    path = "//";
    path += authority;
  }
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // An escape needs both its digits inside the URI: "%41" gives 4 * 16 + 1 = 65, "A", while "%4"
    // at the end or "%zz" is copied as it stands.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
        HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // Tested after decoding, so "/C%3A/a" becomes "C:/a" as well; a UNC path has "/" as its second
  // byte and is left alone.
  if (style == PathStyle::kWindows && path.size() >= 3 && path[0] == '/' &&
      HasDriveLetter(std::string_view(path).substr(1)))
    path.erase(0, 1);
  return path;
}

}  // namespace ssp
