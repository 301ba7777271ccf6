/*
 * Parses one tag between two texts and exits with 1 unless it comes out as the second of three
 * elements.
 */
#include <SsParser.h>

#include <cstdio>

int main() {
  TSsParser parser;
  parser.TagPattern().SetText("\\h");
  parser.SetInputString("a\\hb");
  if (parser.Count() != 3 || parser.MarkUpType(1) != mtTag) return 1;
  std::puts("ok");
  return 0;
}
