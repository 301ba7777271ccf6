// The Line list text form: text to lines to text to lines is stable.
#include "classes.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ssp::classlib::TLineList first, second;
  first.SetText(text);
  for (const auto& line : first)
    FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  const std::string once = first.Text();
  second.SetText(once);
  FUZZ_CHECK(second.Count() == first.Count());
  for (int i = 0; i < first.Count(); ++i) FUZZ_CHECK(first[i] == second[i]);
  FUZZ_CHECK(second.Text() == once);
  FUZZ_CHECK(once.size() <= text.size() + 2 * static_cast<std::size_t>(first.Count()));
  return 0;
}
