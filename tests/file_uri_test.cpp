// file: URIs of paths and back, in the POSIX and the Windows style: what needs percent-encoding,
// drive letters, UNC paths, and URIs as clients write them.
#include "file_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ssp::FileUriOfPath;
using ssp::PathOfFileUri;
using ssp::PathStyle;

struct RoundTripCase {
  const char* path;
  PathStyle style;
  const char* uri;
  const char* path_back;  // the path that the URI reads as (the path itself when null)
};

const RoundTripCase kRoundTrips[] = {
    {"/work/talk.txt", PathStyle::kPosix, "file:///work/talk.txt", nullptr},
    {"/a b/c d.txt", PathStyle::kPosix, "file:///a%20b/c%20d.txt", nullptr},
    {"/g/\xE3\x81\x82.dic", PathStyle::kPosix, "file:///g/%E3%81%82.dic", nullptr},  // あ
    {"/g/\x83\x5C.txt", PathStyle::kPosix, "file:///g/%83%5C.txt", nullptr},         // ソ in cp932
    {"/100%/x", PathStyle::kPosix, "file:///100%25/x", nullptr},
    {"/x#1?.txt", PathStyle::kPosix, "file:///x%231%3F.txt", nullptr},
    {"/a:b,c;d@e+f=g&h", PathStyle::kPosix, "file:///a%3Ab%2Cc%3Bd%40e%2Bf%3Dg%26h", nullptr},
    {"/-._~", PathStyle::kPosix, "file:///-._~", nullptr},
    {"/a\\b", PathStyle::kPosix, "file:///a%5Cb", nullptr},  // a backslash is part of a name
    {"//two", PathStyle::kPosix, "file:////two", nullptr},
    {"C:\\Users\\a b\\x.txt", PathStyle::kWindows, "file:///C:/Users/a%20b/x.txt",
     "C:/Users/a b/x.txt"},
    {"d:/g/x#y.dic", PathStyle::kWindows, "file:///d:/g/x%23y.dic", nullptr},
    {"C:\\a:b", PathStyle::kWindows, "file:///C:/a%3Ab", "C:/a:b"},  // only the drive's colon
    {"\\\\server\\share\\x.txt", PathStyle::kWindows, "file://server/share/x.txt",
     "//server/share/x.txt"},
    {"\\g\\x.txt", PathStyle::kWindows, "file:///g/x.txt", "/g/x.txt"},
};

TEST(FileUriTest, PathsAndUrisBothWays) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileUriOfPath(c.path, c.style), c.uri);
    EXPECT_EQ(PathOfFileUri(c.uri, c.style), c.path_back ? c.path_back : c.path);
  }
}

// A relative path is a relative reference: no scheme, the same percent-encoding.
TEST(FileUriTest, RelativePathsAreRelativeReferences) {
  struct Case {
    const char* path;
    PathStyle style;
    const char* reference;
  };
  const Case kCases[] = {
      {"a/b~c-d_e.txt", PathStyle::kPosix, "a/b~c-d_e.txt"},
      {"ghost/a b.txt", PathStyle::kPosix, "ghost/a%20b.txt"},
      {"C:x", PathStyle::kPosix, "C%3Ax"},  // no drive outside Windows
      {"dic\\a.dic", PathStyle::kWindows, "dic/a.dic"},
      {"", PathStyle::kPosix, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileUriOfPath(c.path, c.style), c.reference);
  }
}

// URIs as clients send them: other spellings of the same path, and what is no file: URI.
TEST(FileUriTest, UrisAsClientsWriteThem) {
  struct Case {
    const char* uri;
    PathStyle style;
    std::optional<std::string> path;
  };
  const Case kCases[] = {
      {"FILE:///x.txt", PathStyle::kPosix, "/x.txt"},
      {"file://localhost/x.txt", PathStyle::kPosix, "/x.txt"},
      {"file://localhost/C:/x.txt", PathStyle::kWindows, "C:/x.txt"},
      {"file:///c%3A/Users/x.txt", PathStyle::kWindows, "c:/Users/x.txt"},  // VS Code's form
      {"file:///c%3A/Users/x.txt", PathStyle::kPosix, "/c:/Users/x.txt"},
      {"file:///a%2fb", PathStyle::kPosix, "/a/b"},  // lower-case hex
      {"file:///100%", PathStyle::kPosix, "/100%"},  // an escape cut short stays as written
      {"file:///100%4", PathStyle::kPosix, "/100%4"},
      {"file:///a%zz", PathStyle::kPosix, "/a%zz"},
      {"file:///x.txt?line=2", PathStyle::kPosix, "/x.txt"},  // a query is not the path's
      {"file:///x.txt#L2", PathStyle::kPosix, "/x.txt"},
      {"file:///x%23.txt#L2", PathStyle::kPosix, "/x#.txt"},
      {"file://server/share/x", PathStyle::kPosix, "/share/x"},  // no UNC outside Windows
      {"file:///", PathStyle::kPosix, "/"},
      {"file://server", PathStyle::kWindows, std::nullopt},  // no path
      {"file:/x.txt", PathStyle::kPosix, std::nullopt},
      {"untitled:Untitled-1", PathStyle::kPosix, std::nullopt},
      {"https://example.com/x.txt", PathStyle::kPosix, std::nullopt},
      {"", PathStyle::kPosix, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOfFileUri(c.uri, c.style), c.path);
  }
}

}  // namespace
