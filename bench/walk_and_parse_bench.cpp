// The engine against a plain character walk over the same buffer, side by side in one run.
#include <benchmark/benchmark.h>

#include <map>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "ghost_script.h"
#include "lead_bytes.h"
#include "parse_timing.h"

namespace {

const std::string& Script(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto it = cache.find(size);
  if (it == cache.end()) it = cache.emplace(size, ssp::test_support::GhostScript(size)).first;
  return it->second;
}

void UseCodePage932() { ssp::codepage::LoadLeadBytesForCodePage(932); }

// The baseline: step character by character (a lead byte and the byte after it as one),
// counting backslashes and percent signs.
void BM_walk(benchmark::State& state) {
  UseCodePage932();
  const std::string& s = Script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    std::size_t marks = 0;
    while (p < end) {
      if (ssp::codepage::IsLeadByte(*p)) {
        p += 2;
        continue;
      }
      marks += *p == '\\' || *p == '%';
      ++p;
    }
    benchmark::DoNotOptimize(marks);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
}

void Parse(benchmark::State& state, const std::string& tags, const std::string& metas) {
  ssp::test_support::TimeParses(state, Script(static_cast<std::size_t>(state.range(0))), tags,
                                metas);
}

void BM_parse(benchmark::State& state) { Parse(state, ssp::kBuiltinTags, ssp::kBuiltinMetas); }

// 1,000 more tag lines that match nothing in the corpus: other letters, and longer literals
// after letters the corpus uses.
void BM_parse_many_patterns(benchmark::State& state) {
  static const char kLetters[] = "dgkloryBDEFGHIJKLMNOPQRSTUWXYZ";
  static const char kUsed[] = "shnwqe01";
  std::string tags = ssp::kBuiltinTags;
  for (std::size_t i = 0; i < 1000; ++i) {
    tags += '\\';
    tags += i % 3 == 0 ? kUsed[i % (sizeof kUsed - 1)] : kLetters[i % (sizeof kLetters - 1)];
    tags.append("[never").append(std::to_string(i)).append("]\r\n");
  }
  Parse(state, tags, ssp::kBuiltinMetas);
}

// 1,000 more tag and meta lines that begin with a code, so no first byte rules them out.
void BM_parse_many_code_patterns(benchmark::State& state) {
  std::string tags = ssp::kBuiltinTags, metas = ssp::kBuiltinMetas;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    tags.append("\\%.never").append(n).append("\r\n");
    metas.append("%.never").append(n).append("\r\n");
  }
  Parse(state, tags, metas);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : {64 << 10, 1 << 20, 16 << 20, 64 << 20}) b->Arg(size);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_walk)->Apply(Sizes);
BENCHMARK(BM_parse)->Apply(Sizes);
BENCHMARK(BM_parse_many_patterns)->Apply(Sizes);
BENCHMARK(BM_parse_many_code_patterns)->Apply(Sizes);

void BM_match(benchmark::State& state) {
  UseCodePage932();
  std::string subject = "\\q[";
  subject.append(1 << 20, 'a').append("][b]");
  for (auto _ : state) benchmark::DoNotOptimize(TSsParser::Match(subject, "\\q%b%b"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(subject.size()));
}
BENCHMARK(BM_match)->Unit(benchmark::kMillisecond);

std::string Parameter1MiB() {
  std::string text = "[";
  text.append(TSsParser::EscapeParam(Script(1 << 20))).append("]");
  return text;
}

void BM_getparam(benchmark::State& state) {
  UseCodePage932();
  const std::string text = Parameter1MiB();
  for (auto _ : state) benchmark::DoNotOptimize(TSsParser::GetParam(text, 1));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_getparam)->Unit(benchmark::kMillisecond);

void BM_escparam(benchmark::State& state) {
  UseCodePage932();
  const std::string& text = Script(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(TSsParser::EscapeParam(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_escparam)->Unit(benchmark::kMillisecond);

}  // namespace
