#include "yaya_ghost.h"

#include <random>

namespace ssp::test_support {

std::string YayaGhost(std::size_t size) {
  std::mt19937 random(20261225);
  std::string out = "#globaldefine SIG \\0\\s[0]\n#define FACE \\s[5]\n";
  for (std::size_t n = 0; out.size() < size; ++n) {
    // Appended piece by piece: "literal" + std::string makes GCC 12 warn of an overlap that
    // cannot happen (-Wrestrict), which the Windows build takes as an error.
    std::string name = "Talk";
    name += std::to_string(n);
    out += name + " : nonoverlap\n{\n";
    out += "\t_url = 'https://example.org/";
    out += std::to_string(random() % 1000);
    out += "'\n";
    out += "\t\"SIG%(username)さん、こんにちは。\\w9FACE今日は%(month)月%(day)日。\\e\"\n";
    out += "\t'\\![open,browser,' + _url + ']' + \"\\e\"  // a link\n";
    out += "\t\"\\1\\s[10]長い台詞を /\n\t\t次の行に続ける。\\n[half]%selfname\\e\"\n";
    out += "\t--\n\t_t = REPLACE(_t, '\\n', '')\n\tif _t == \"x\" { \"\\0a\" } else { \"\\0b\" }\n";
    out += "\t<<'\n\t\\0\\s[";
    out += std::to_string(random() % 10);
    out += "]here\\e\n'>>\n";
    out += "\t/* a comment */ TalkTo(\"\\0\" + " + name + "_sub)\n}\n";
  }
  return out;
}

}  // namespace ssp::test_support
