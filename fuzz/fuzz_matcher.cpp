// The matcher on a fuzzed subject and pattern, each in a buffer of exactly its size (and NUL).
#include <cstring>
#include <memory>

#include "SsParser.h"
#include "fuzz_input.h"
#include "lead_bytes.h"

namespace {
std::unique_ptr<char[]> Exact(const std::string& s) {
  auto block = std::make_unique<char[]>(s.size() + 1);
  std::memcpy(block.get(), s.data(), s.size());
  block[s.size()] = '\0';
  return block;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  ssp::codepage::LoadLeadBytesForCodePage(in.Bool() ? 932 : 1252);
  const std::string pattern = in.Text(64);
  const std::string subject = in.Rest();
  const auto s = Exact(subject);
  const auto p = Exact(pattern);
  const std::int32_t len = TSsParser::MatchAt(s.get(), p.get());
  const std::size_t subject_len = std::strlen(s.get());
  FUZZ_CHECK(len >= 0);
  FUZZ_CHECK(static_cast<std::size_t>(len) <= subject_len);
  if (p[0] == '\0') FUZZ_CHECK(len == 0);
  if (len > 0) {
    // A match depends only on the bytes it consumed.
    const auto prefix = Exact(subject.substr(0, static_cast<std::size_t>(len)));
    FUZZ_CHECK(TSsParser::MatchAt(prefix.get(), p.get()) == len);
  }
  FUZZ_CHECK(TSsParser::Match(subject, pattern) == (subject.empty() ? 0 : len));
  return 0;
}
