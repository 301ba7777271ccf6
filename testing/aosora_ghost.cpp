/*
 * Builds a sample script of at least the requested size by repeating a talk block and a helper
 * function after a fixed opening. The fixed seed makes equal sizes give equal text.
 */
#include "aosora_ghost.h"

#include <random>

namespace ssp::test_support {

std::string AosoraGhost(std::size_t size) {
  std::mt19937 random(20241201);
  std::string out =
      "function OnAosoraLoad {\n\tTalkBuilder.Default.AutoLineBreak = \"\\n\\w8\";\n"
      "\tTalkTimer.RandomTalk = RandomTalk;\n}\n";
  // Size is tested only between blocks, so the text ends with a complete function and may
  // overshoot; size 0 gives just the opening.
  for (std::size_t n = 0; out.size() < size; ++n) {
    std::string name = "Helper";
    name += std::to_string(n);
    out += "talk RandomTalk {\n\t0:\\s[";
    out += std::to_string(random() % 10);
    out += "]Hello, {UserName()}! It's a fine day.\\w9\n";
    out += "\t1:\\s[{face}1";
    out += std::to_string(random() % 10);
    out += "]今日はいい天気ですね。{" + name + "()}\n";
    out += "\t\\C\\{scope}\\![lock,balloonrepaint]\n\t// a comment\n";
    out += "\t>Next : Save.Data.Count > 3\n\t%{ local count = 1; }\n}\n";
    out += "function " + name + "(t) {\n";
    out += "\tif (t == \"\\s[0]\") { return \"\"; }\n";
    out += "\tt = t.Replace(\"\\s[0]\", \"\\s[100]\");\n";
    out +=
        "\treturn \"\\1\\s[10]\" + Random.Select([\"Sleepy.\", \"Hungry.\\w9\"]) + "
        "`\\_a[{t},\"x\"]y\\_a`;\n}\n";
  }
  return out;
}

}  // namespace ssp::test_support
