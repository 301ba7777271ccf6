// Signs in an editor's Unicode text that it read the file in the wrong encoding: the replacement
// character that a decoder puts for bytes it could not read, or code page 932 bytes taken one by
// one as Latin-1 (or Windows-1252) letters and C1 controls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ssp {

enum class Misreading {
  kNone,
  kReplacementCharacter,  // U+FFFD, many: bytes the editor could not decode
  kCp932AsLatin1,         // code page 932 pairs read as two Latin-1 or Windows-1252 characters
};

struct MisreadingFound {
  Misreading kind = Misreading::kNone;
  std::size_t offset = 0;  // of the first sign, in the UTF-8 text
  std::string sample;      // kCp932AsLatin1: the first characters there read as code page 932
};

// Whether utf8 (an editor's text) shows that it was decoded wrongly: replacement characters (or
// bytes that are no UTF-8), at least three and one in four of the characters beyond ASCII, or
// misread code page 932. Latin-1 text is taken for
// misread code page 932 only when every character is one byte of Latin-1 or Windows-1252, at
// least two pairs read as kana (lead byte 0x82 or 0x83: a C1 control in Latin-1, "‚" or "ƒ"
// before a letter in Windows-1252, which no French or English text writes) and at most one high
// byte in eight pairs with none. One pass over the text.
MisreadingFound FindMisreading(std::string_view utf8);

}  // namespace ssp
