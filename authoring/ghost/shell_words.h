// The words of a shell's surfaces*.txt that an author picks from a list: the methods of elements
// and animation patterns, and the intervals of animations, each with a line on what it does; and
// where on a line each kind of word goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ssp::ghost {

// A word and what it does, in one line.
struct ShellWord {
  std::string_view word, meaning;
};

// The methods of elementN and animation patterns that these readers know, in a fixed order.
std::span<const ShellWord> MethodWords();
// The intervals of animations, in a fixed order; an interval line may join several with "+".
std::span<const ShellWord> IntervalWords();
// The same words alone, in the same order (for "did you mean").
std::span<const std::string_view> MethodNames();
std::span<const std::string_view> IntervalNames();

enum class ShellWordKind : std::uint8_t { kNone, kMethod, kInterval };

// The word of kind (without ASCII case); null when it is none of them.
const ShellWord* FindShellWord(ShellWordKind kind, std::string_view word);

// Where a method or interval word stands on a line: its kind and its bytes [begin, end) in the
// line, blanks around it left out (begin == end for a field not written yet).
struct ShellWordSlot {
  ShellWordKind kind = ShellWordKind::kNone;
  std::size_t begin = 0, end = 0;
};

// The slot of a surfaces*.txt line that byte at of it stands in (at == line.size(): the end):
// the method field of "elementN,", "animationN.patternM," and old-form "NpatternM,s,w,", the
// interval field of "animationN.interval," and old-form "Ninterval," (in it, the word between
// "+" signs); kind kNone elsewhere. One pass over the line.
ShellWordSlot ShellWordSlotAt(std::string_view line, std::size_t at);

}  // namespace ssp::ghost
