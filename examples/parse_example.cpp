// Parses a short Sakura Script with a few tag and meta patterns and prints each element.
#include <cstdio>

#include "SsParser.h"

int main() {
  TSsParser parser;
  parser.TagPattern().SetText("\\h\r\n\\u\r\n\\s[%D]\r\n\\w%d\r\n\\q%b%b\r\n\\e\r\n");
  parser.MetaPattern().SetText("username\r\nselfname2\r\nselfname\r\n");
  parser.SetInputString("\\h\\s[0]Hello, %username.\\w9\\u\\s[10]\\q[Yes][OnYes]\\x\\e");
  static const char* const kLabels[] = {"tag", "metachar", "error", "string"};
  for (std::int32_t i = 0; i < parser.Count(); ++i)
    std::printf("%-8s %s\n", kLabels[parser.MarkUpType(i)], parser.Str(i).c_str());
  return 0;
}
