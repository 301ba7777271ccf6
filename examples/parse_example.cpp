// Parses a short Sakura Script with a few tag and meta patterns and prints each element.
#include <cstdio>

#include "SsParser.h"
#include "element_kinds.h"

int main() {
  TSsParser parser;
  parser.TagPattern().SetText("\\h\r\n\\u\r\n\\s[%D]\r\n\\w%d\r\n\\q%b%b\r\n\\e\r\n");
  parser.MetaPattern().SetText("username\r\nselfname2\r\nselfname\r\n");
  parser.SetInputString("\\h\\s[0]Hello, %username.\\w9\\u\\s[10]\\q[Yes][OnYes]\\x\\e");
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const std::string_view name =
        ssp::language::KindName(ssp::language::KindOfMarkType(parser.MarkUpType(i)));
    std::printf("%-8.*s %s\n", static_cast<int>(name.size()), name.data(), parser.Str(i).c_str());
  }
  return 0;
}
