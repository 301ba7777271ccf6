// Benchmarks of one function over a table of script shapes, registered as PREFIX/NAME at
// 64 KiB and 1 MiB: a linear cost grows about 16 times from one to the other.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace ssp::test_support {

template <typename Shape>
benchmark::internal::Benchmark* RegisterAtTwoSizes(const std::string& prefix,
                                                   void (*run)(benchmark::State&, const Shape&),
                                                   const Shape& shape) {
  return benchmark::RegisterBenchmark((prefix + "/" + shape.name).c_str(), run, shape)
      ->Arg(64 << 10)
      ->Arg(1 << 20)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace ssp::test_support
