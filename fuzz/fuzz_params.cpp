// The parameter helpers: EscapeParam and GetParam round trip, "%b" takes the escaped parameter
// whole, and GetParam of any text and number gives a defined, bounded result.
#include "SsParser.h"
#include "fuzz_input.h"
#include "lead_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  ssp::codepage::LoadLeadBytesForCodePage(in.Bool() ? 932 : 1252);
  const std::int32_t n = in.Int32();
  std::string x = in.Rest();

  const std::string got = TSsParser::GetParam(x, n);
  FUZZ_CHECK(got.size() <= x.size());
  if (n <= 0) FUZZ_CHECK(got.empty());

  // Drop a lone lead byte at the end: it would take the closing bracket as its second byte.
  std::size_t i = 0;
  while (i < x.size())
    i += ssp::codepage::IsLeadByte(static_cast<unsigned char>(x[i])) ? std::size_t{2}
                                                                     : std::size_t{1};
  if (i > x.size()) x.pop_back();
  std::string joined = "[";
  joined += TSsParser::EscapeParam(x);
  joined += ']';
  FUZZ_CHECK(TSsParser::GetParam(joined, 1) == x);
  if (x.find('\0') == std::string::npos)
    FUZZ_CHECK(TSsParser::Match(joined, "%b") == static_cast<std::int32_t>(joined.size()));
  return 0;
}
