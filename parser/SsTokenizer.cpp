// The tokenizer: one forward pass over a private copy of the input followed by two zero bytes,
// which let every step that ends one byte past the input land on a zero byte and stop.
#include <array>
#include <bitset>
#include <cstring>

#include "LeadBytes.h"
#include "SsParser.h"
#include "SsParserStrings.h"

namespace {

using Byte = unsigned char;

// Byte classes of the scan loop: plain text, a lead byte, or a byte that ends a plain run.
enum ByteClass : Byte { kPlain, kLead, kSpecial };

std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (unsigned b = 0; b < 256; ++b)
    classes[b] = codepage::IsLeadByte(static_cast<Byte>(b)) ? kLead : kPlain;
  classes[0] = classes['\\'] = classes['%'] = kSpecial;
  return classes;
}

// The bytes at which pattern (NUL-terminated, not empty) can begin to match.
std::bitset<256> FirstBytes(const Byte* pattern) {
  std::bitset<256> set;
  auto add_range = [&set](unsigned first, unsigned last) {
    for (unsigned b = first; b <= last; ++b) set.set(b);
  };
  if (pattern[0] != '%') {
    set.set(pattern[0]);
    return set;
  }
  switch (pattern[1]) {
    case 'd':
    case 'D':
      add_range('0', '9');
      break;
    case 'm':
    case 'M':
    case '.':
      for (unsigned b = 1; b < 256; ++b)
        if (pattern[1] == '.' || codepage::IsLeadByte(static_cast<Byte>(b)) == (pattern[1] == 'M'))
          set.set(b);
      break;
    case 'b':
      set.set('[');
      break;
    case 'c':
      add_range(1, 255);
      set.reset(']');
      break;
    default:
      set.set('%');
  }
  return set;
}

void AddToAll(std::vector<std::uint32_t> (&lines)[256], std::uint32_t line) {
  for (auto& bucket : lines) bucket.push_back(line);
}

void AddToSet(std::vector<std::uint32_t> (&lines)[256], const std::bitset<256>& set,
              std::uint32_t line) {
  for (unsigned b = 0; b < 256; ++b)
    if (set[b]) lines[b].push_back(line);
}

bool IsTagLineStart(char c) { return c == '\\' || c == '!'; }

}  // namespace

TSsParser::PatternIndex& TSsParser::FreshIndex(std::unique_ptr<PatternIndex>& index,
                                               const classlib::TLineList& list, bool tag_lines) {
  const unsigned code_page = codepage::CurrentAnsiCodePage();
  if (!index) index = std::make_unique<PatternIndex>();
  if (index->version == list.Version() && index->code_page == code_page) return *index;
  for (auto& bucket : index->lines) bucket.clear();
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(list.Count()); ++i) {
    const std::string& line = list[static_cast<int>(i)];
    if (line.empty()) continue;
    const Byte* pattern = reinterpret_cast<const Byte*>(line.c_str());
    if (!tag_lines) {
      if (*pattern != 0) AddToSet(index->lines, FirstBytes(pattern), i);
      continue;
    }
    // A tag line's first byte stands for the backslash, so its second byte decides. A faulty
    // line stays in every group, so it raises exactly when the list order reaches it; a line of
    // one byte matches every backslash.
    const Byte* rest = pattern + 1;
    if (!IsTagLineStart(line[0]) || *rest == 0)
      AddToAll(index->lines, i);
    else
      AddToSet(index->lines, FirstBytes(rest), i);
  }
  index->version = list.Version();
  index->code_page = code_page;
  return *index;
}

const std::vector<std::uint32_t>& TSsParser::TagCandidates(unsigned char after_backslash) {
  return FreshIndex(tag_index_, tag_pattern_, true).lines[after_backslash];
}

const std::vector<std::uint32_t>& TSsParser::MetaCandidates(unsigned char after_percent) {
  return FreshIndex(meta_index_, meta_pattern_, false).lines[after_percent];
}

// The state of one parse.
class TSsParser::Scan {
 public:
  explicit Scan(TSsParser& parser) : parser_(parser), classes_(MakeByteClasses()) {
    const std::string& input = parser.input_;
    size_ = input.size();
    work_.reserve(size_ + 2);
    work_.assign(input);
    work_.append(2, '\0');
    w_ = reinterpret_cast<const Byte*>(work_.data());
  }

  void Run() {
    while (true) {
      ScanPlainRun();
      const Byte c = w_[pos_];
      if (c == 0) break;
      if (c == '%')
        MetaStep();
      else if (w_[pos_ + 1] == '\\' || w_[pos_ + 1] == '%')
        EscapePair();
      else
        TagStep();
    }
    Flush();
  }

 private:
  // Collects plain bytes and double-byte characters up to the next backslash, percent sign or
  // zero byte. A lead byte before a zero byte is taken alone and the zero byte skipped.
  void ScanPlainRun() {
    std::size_t start = pos_;
    while (true) {
      const ByteClass k = classes_[w_[pos_]];
      if (k == kPlain) {
        ++pos_;
      } else if (k == kLead) {
        if (w_[pos_ + 1] == 0) {
          AppendRange(start, start, pos_ + 1);
          start = pos_ + 2;
        }
        pos_ += 2;
      } else {
        break;
      }
    }
    AppendRange(start, start, pos_);
  }

  void EscapePair() {
    // Without LeaveEscape only the escaped byte (a backslash or a percent sign) is kept.
    AppendRange(pos_, parser_.leave_escape_ ? pos_ : pos_ + 1, pos_ + 2);
    pos_ += 2;
  }

  void TagStep() {
    std::int32_t len = 0;
    std::string extra;
    bool error = false;
    if (CallHook(len, extra)) {
      if (mark_type_ != mtTag && mark_type_ != mtError) ThrowWrongType();
      error = mark_type_ == mtError;
    } else {
      len = MatchTagLines(error);
    }
    Flush();
    if (len > 0) {
      AddElement(error ? mtError : mtTag, TextAt(pos_, len), std::move(extra));
      Advance(len);
      return;
    }
    // Nothing accepted the sequence: the backslash and the character after it are an error tag.
    const Byte next = w_[pos_ + 1];
    const std::size_t step = codepage::IsLeadByte(next) ? 3 : 2;
    std::string text(1, '\\');
    if (next != 0) text += static_cast<char>(next);
    if (step == 3 && w_[pos_ + 2] != 0) text += static_cast<char>(w_[pos_ + 2]);
    AddElement(mtError, std::move(text), {});
    pos_ += step;
  }

  void MetaStep() {
    std::int32_t len = 0;
    std::string extra;
    if (CallHook(len, extra)) {
      if (mark_type_ != mtMetaChar) ThrowWrongType();
      --len;  // from here on len counts the bytes after the percent sign
    }
    if (len <= 0) len = MatchMetaLines();
    if (len > 0) {
      Flush();
      AddElement(mtMetaChar, TextAt(pos_, std::size_t{1} + static_cast<std::size_t>(len)),
                 std::move(extra));
      Advance(std::int64_t{1} + len);
      return;
    }
    if (parser_.escape_invalid_meta_)
      AppendBytes("\\%", 2);
    else
      AppendRange(pos_, pos_, pos_ + 1);
    ++pos_;
  }

  // Asks the hook, if one is set; true when it claimed bytes (len > 0).
  bool CallHook(std::int32_t& len, std::string& extra) {
    if (!parser_.on_parse_) return false;
    const std::string_view script(reinterpret_cast<const char*>(w_ + pos_), SegmentEnd() - pos_);
    parser_.on_parse_(&parser_, script, len, mark_type_, extra);
    return len > 0;
  }

  std::int32_t MatchTagLines(bool& error) {
    const Byte* at = w_ + pos_;
    for (const std::uint32_t i : parser_.TagCandidates(at[1])) {
      const std::string& line = parser_.tag_pattern_[static_cast<int>(i)];
      if (!IsTagLineStart(line[0]))
        throw ESsParserError(classlib::FormatResString(ssparser_strings::kTagPatternError, i + 1));
      error = line[0] == '!';
      // The line's first byte stands for the backslash at the scan position.
      if (line.c_str()[1] == 0) return 1;
      const std::int32_t len =
          MatchAt(reinterpret_cast<const char*>(at + 1), line.c_str() + 1);
      if (len > 0) return len + 1;
    }
    return 0;
  }

  std::int32_t MatchMetaLines() {
    const char* at = reinterpret_cast<const char*>(w_ + pos_ + 1);
    for (const std::uint32_t i : parser_.MetaCandidates(w_[pos_ + 1])) {
      const std::int32_t len = MatchAt(at, parser_.meta_pattern_[static_cast<int>(i)].c_str());
      if (len > 0) return len;
    }
    return 0;
  }

  [[noreturn]] static void ThrowWrongType() {
    throw ESsParserError(classlib::LoadResString(ssparser_strings::kWrongElementType));
  }

  // Offset of the first zero byte at or after the scan position.
  std::size_t SegmentEnd() {
    if (segment_end_ < pos_ || segment_end_ == kUnknown)
      segment_end_ = static_cast<std::size_t>(
          static_cast<const Byte*>(std::memchr(w_ + pos_, 0, work_.size() - pos_)) - w_);
    return segment_end_;
  }

  // Up to len bytes from offset from, ending before the next zero byte.
  std::string TextAt(std::size_t from, std::size_t len) {
    const std::size_t available = SegmentEnd() - from;
    return std::string(reinterpret_cast<const char*>(w_ + from), len < available ? len : available);
  }

  // Moves past an element of len bytes; one that reaches past the input ends the scan.
  void Advance(std::int64_t len) {
    const std::size_t remaining = size_ - pos_;
    pos_ = static_cast<std::uint64_t>(len) < remaining ? pos_ + static_cast<std::size_t>(len) : size_;
  }

  void AddElement(TSsMarkUpType type, std::string text, std::string extra) {
    parser_.mark_ups_.emplace_back(static_cast<std::int32_t>(pos_), type, std::move(text),
                                   std::move(extra));
  }

  // The pending text is kept as a range of the working copy while it is one, and copied into
  // pending_ only when rewritten bytes or a skipped zero byte break it. origin is the input offset
  // of the bytes that produced [from, to).
  void AppendRange(std::size_t origin, std::size_t from, std::size_t to) {
    if (from == to) return;
    if (PendingEmpty()) {
      pending_pos_ = origin;
      run_begin_ = from;
      run_end_ = to;
    } else if (in_range_ && run_end_ == from) {
      run_end_ = to;
    } else {
      Materialize();
      pending_.append(reinterpret_cast<const char*>(w_ + from), to - from);
    }
  }

  void AppendBytes(const char* bytes, std::size_t len) {
    if (PendingEmpty()) pending_pos_ = pos_;
    Materialize();
    pending_.append(bytes, len);
  }

  bool PendingEmpty() const { return in_range_ ? run_begin_ == run_end_ : pending_.empty(); }

  void Materialize() {
    if (!in_range_) return;
    pending_.assign(reinterpret_cast<const char*>(w_ + run_begin_), run_end_ - run_begin_);
    in_range_ = false;
  }

  void Flush() {
    if (PendingEmpty()) return;
    std::string text = in_range_ ? std::string(reinterpret_cast<const char*>(w_ + run_begin_),
                                               run_end_ - run_begin_)
                                 : pending_;
    parser_.mark_ups_.emplace_back(static_cast<std::int32_t>(pending_pos_), mtString,
                                   std::move(text), std::string());
    pending_.clear();
    in_range_ = true;
    run_begin_ = run_end_ = 0;
  }

  static constexpr std::size_t kUnknown = ~std::size_t{0};

  TSsParser& parser_;
  const std::array<ByteClass, 256> classes_;
  std::string work_;
  const Byte* w_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::size_t segment_end_ = kUnknown;
  TSsMarkUpType mark_type_ = mtTag;  // kept from one hook call to the next, for the whole parse
  bool in_range_ = true;
  std::size_t run_begin_ = 0, run_end_ = 0;
  std::string pending_;
  std::size_t pending_pos_ = 0;
};

void TSsParser::Parse() {
  ClearMarkUps();
  if (input_.size() > kMaxInputLength)
    throw ESsParserError(classlib::LoadResString(ssparser_strings::kInputTooLong));
  Scan(*this).Run();
}
