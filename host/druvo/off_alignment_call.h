// Calls into a plug-in the way a 32-bit Windows host built by another compiler may: with the
// stack aligned to 4 bytes only, not to the 16 that GCC's own callers keep. Our host runtime
// always calls plug-in entry points and command handlers this way on 32-bit Windows, so every
// test under Wine meets the worst case; elsewhere the call is a plain one.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ssp::druvo {

#if defined(_WIN32) && defined(__i386__)
[[noreturn]] void ThrowNoFunction();

// fn is a __stdcall function of at most two 4-byte arguments, the first ones of words; its
// result is returned as it comes in eax. Both words are pushed: a function of fewer arguments
// leaves the others on the stack, which is put back afterwards. With them and 4 more bytes the
// call happens 4 bytes past a 16-byte boundary. A frame pointer keeps the unwinder right while
// the stack pointer is moved, so exceptions from fn pass through.
[[gnu::noinline, gnu::optimize("no-omit-frame-pointer")]] inline std::uint32_t CallOffAlignment(
    const void* fn, const std::uint32_t (&words)[2]) {
  // The compiler takes an asm statement for one that cannot throw; a call that can tells it
  // that the function can, so that callers keep their handlers around the call. (A throw here
  // would give the function handler tables that leave out the call in the asm.)
  if (fn == nullptr) ThrowNoFunction();
  std::uint32_t result;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl $4, %%esp\n\t"
      "pushl 4(%[words])\n\t"
      "pushl (%[words])\n\t"
      "call *%[fn]\n\t"
      "movl %%esi, %%esp"
      : "=a"(result)
      : [fn] "r"(fn), [words] "r"(words)
      : "ecx", "edx", "esi", "memory", "cc");
  return result;
}
#endif

// fn(args...), where fn is one of the plug-in's functions and args are 4-byte values.
template <typename Fn, typename... Args>
auto CallPlugin(Fn fn, Args... args) -> decltype(fn(args...)) {
#if defined(_WIN32) && defined(__i386__)
  using Result = decltype(fn(args...));
  static_assert(((sizeof(Args) == 4) && ...) && sizeof...(Args) <= 2);
  auto word = [](auto value) {
    if constexpr (std::is_pointer_v<decltype(value)>)
      return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    else
      return static_cast<std::uint32_t>(value);
  };
  const std::uint32_t words[2] = {word(args)...};
  (void)word;  // unused without arguments
  const std::uint32_t result = CallOffAlignment(reinterpret_cast<const void*>(fn), words);
  if constexpr (std::is_void_v<Result>)
    (void)result;
  else
    return static_cast<Result>(result);
#else
  return fn(args...);
#endif
}

}  // namespace ssp::druvo
