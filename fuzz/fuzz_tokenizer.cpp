// The tokenizer on fuzzed pattern lists, switches and input, with a hook that answers fuzzed
// Len, MarkType and Extra. The element invariants hold, or one of the parser's errors is raised.
#include "SsParser.h"
#include "code_pages.h"
#include "engine_messages.h"
#include "fuzz_input.h"

namespace {

struct HookReply {
  std::int32_t len;
  std::uint8_t type;
  std::string extra;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(in.Bool() ? 932 : 1252));
  parser.SetLeaveEscape(in.Bool());
  parser.SetEscapeInvalidMeta(in.Bool());
  parser.TagPattern().SetText(in.Text());
  parser.MetaPattern().SetText(in.Text());
  const bool with_hook = in.Bool();
  std::vector<HookReply> replies;
  if (with_hook) {
    for (int n = in.Byte() % 8; n > 0; --n) {
      std::int32_t len = in.Int32();
      if (in.Bool()) len = static_cast<std::int32_t>(in.Byte() % 8);  // mostly small lengths
      replies.push_back({len, static_cast<std::uint8_t>(in.Byte() % 5), in.Text(8)});
    }
  }
  const std::string input = in.Rest();
  std::size_t call = 0;
  if (with_hook && !replies.empty()) {
    parser.SetOnParse([&](ssp::classlib::TObject* sender, std::string_view script,
                          std::int32_t& len, TSsMarkUpType& type, std::string& extra) {
      FUZZ_CHECK(sender == &parser);
      FUZZ_CHECK(len == 0 && extra.empty() && !script.empty());
      FUZZ_CHECK(script[0] == '\\' || script[0] == '%');
      FUZZ_CHECK(script.find('\0') == std::string_view::npos);
      // The script is a view into the parser's working copy of the input.
      FUZZ_CHECK(input.find(script.substr(0, 16)) != std::string::npos);
      const HookReply& r = replies[call++ % replies.size()];
      len = r.len;
      type = static_cast<TSsMarkUpType>(r.type);
      extra = r.extra;
    });
  }
  bool failed = false;
  try {
    parser.SetInputString(input);
  } catch (const ESsParserError& e) {
    FUZZ_CHECK(e.Message() == ssp::language::kWrongElementType ||
               ssp::language::FaultyTagLineOf(e.Message()) > 0);
    failed = true;
  }
  FUZZ_CHECK(parser.InputString() == input);

  std::int64_t last_pos = -1;
  bool last_was_text = false;
  std::string joined;
  for (std::int32_t i = 0; i < parser.Count(); ++i) {
    const TSsMarkUp m = parser.MarkUp(i);
    FUZZ_CHECK(parser.StrView(i) == m.Str);
    FUZZ_CHECK(!m.Str.empty());
    FUZZ_CHECK(m.Pos > last_pos);
    FUZZ_CHECK(static_cast<std::size_t>(m.Pos) < input.size());
    FUZZ_CHECK(!(last_was_text && m.MarkType == mtString));
    FUZZ_CHECK(m.MarkType <= mtString);
    if (m.MarkType != mtString) FUZZ_CHECK(input[static_cast<std::size_t>(m.Pos)] == m.Str[0]);
    joined += m.Str;
    last_pos = m.Pos;
    last_was_text = m.MarkType == mtString;
  }
  // Without a hook, with escapes kept and no widened percent signs, nothing is lost or added.
  const bool lossless = !with_hook && parser.LeaveEscape() && !parser.EscapeInvalidMeta();
  if (lossless && !failed && input.find('\0') == std::string::npos) FUZZ_CHECK(joined == input);
  return 0;
}
