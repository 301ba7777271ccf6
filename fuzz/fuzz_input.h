// Splits a fuzzer's input into the values a target needs, taking bytes from the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  bool empty() const { return p_ == end_; }
  std::uint8_t Byte() { return p_ == end_ ? 0 : *p_++; }
  bool Bool() { return Byte() & 1; }
  std::int32_t Int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  // Up to max bytes, its length taken from the next byte.
  std::string Text(std::size_t max = 255) {
    std::size_t n = Byte();
    if (n > max) n = max;
    return Take(n);
  }
  std::string Rest() { return Take(static_cast<std::size_t>(end_ - p_)); }

 private:
  std::string Take(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - p_)) n = static_cast<std::size_t>(end_ - p_);
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Stops the run with a message; libFuzzer reports it as a crash with the input that caused it.
[[noreturn]] void FuzzFail(const char* what);

#define FUZZ_CHECK(cond)                           \
  do {                                             \
    if (!(cond)) FuzzFail("check failed: " #cond); \
  } while (0)
