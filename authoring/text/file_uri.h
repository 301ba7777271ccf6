// file: URIs of paths and the paths of file: URIs (RFC 8089), with RFC 3986's percent-encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ssp {

// How a path is read: POSIX ("/" between folders, every other byte part of a name), or Windows
// ("\" or "/" between folders, "C:" a drive, "\\server\share" a UNC path).
enum class PathStyle { kPosix, kWindows };

// The style of the paths of the system the program runs on.
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// path as a URI reference: an absolute path as a file: URI ("file:///a/b", "file:///C:/a" for a
// drive, "file://server/share/a" for a UNC path), a relative one as a relative reference. Every
// byte but letters, digits, "-._~", "/" and a drive's colon is percent-encoded (capital hex).
std::string FileUriOfPath(std::string_view path, PathStyle style = kNativePathStyle);

// The path of a file: URI (the scheme in any case), its percent escapes decoded; the path ends
// at a "?" or "#" (a query or fragment, which a file has none of). The authority, none or
// "localhost", is the local host; under Windows another one is a UNC server ("//server/share"),
// and "/C:/a" is "C:/a". None for another scheme or a URI with no path.
std::optional<std::string> PathOfFileUri(std::string_view uri, PathStyle style = kNativePathStyle);

}  // namespace ssp
