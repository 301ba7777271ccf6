/*
 * Appends one fixed group of lines per round, numbered by k, and tests the length only between
 * rounds, so the text ends with a whole group and can overshoot size.
 */
#include "satori_ghost.h"

namespace ssp::test_support {

std::string SatoriGhost(std::size_t size) {
  std::string out = "このファイルは生成された辞書\n\n＠果物\nりんご\nみかん\\w9\nぶどう（色）\n\n";
  for (unsigned k = 0; out.size() < size; ++k) {
    const std::string n = std::to_string(k);
    out += "＊OnTalk" + n + "\t（好感度）>" + n + "\n";
    out += "：（5）おはよう。今日は（果物）の日だね。\\w9\n";
    out += "：（１０）\\_w[500]ほんとに？　\\q[（ラベル）,OnX" + n + "]\n";
    out += "：（when,（回数）>3,すごい\\w5,ふつう）φ（たぶん）φ＃\n";
    out += "＄回数＝（回数）+1＃コメント\n";
    out += "：長い行はφ\n続く\\n[half]（-1）\n";
    out += "：（if,（a）==1,\n\tそうだね,\n\tちがうよ）\n";
    out += "＿うん\tOnYes" + n + "\n＿やめとく\tOnCancel\n";
    // The jump names the talk of the next round.
    out += "＞OnTalk" + std::to_string(k + 1) + "\t（乱数）<50\n\n";
  }
  return out;
}

}  // namespace ssp::test_support
