// The rows of "ssparse parse": each element with where it stands in the file, as a table for
// people or as jsonl.
#include "element_rows.h"

#include <cstring>

#include "element_kinds.h"
#include "engine_messages.h"
#include "json_escape.h"

namespace ssparse::cli {

using ssp::language::KindName;
using ssparse::ElementKind;

namespace {

// Whether text is the constant label; its length known here makes the compare a word or two.
template <const std::string_view& kLabel>
bool IsLabel(std::string_view text) {
  return text.size() == kLabel.size() &&
         std::memcmp(text.data(), kLabel.data(), kLabel.size()) == 0;
}

}  // namespace

// The kind that the host's kind label (code page 932) names.
ElementKind KindOfLabel(std::string_view label) {
  if (IsLabel<ssp::language::kTagLabel>(label)) return ElementKind::kTag;
  if (IsLabel<ssp::language::kMetaCharLabel>(label)) return ElementKind::kMetaChar;
  if (IsLabel<ssp::language::kErrorLabel>(label)) return ElementKind::kError;
  return ElementKind::kString;
}

// "LINE:COLUMN", the kind and the text, in columns. A text from the file gets its control
// characters escaped here; a decoded one has them escaped already.
void PutTableRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place, ElementKind kind,
                 std::string_view text, bool from_file) {
  constexpr std::size_t kKindColumn = 10, kTextColumn = 19, kLongestKind = 8;
  char* const row = rows.Room(2 * ssparse::kMaxNumberLength + 3 + kLongestKind + kTextColumn);
  char* to = ssparse::PutNumber(row, place.at.line);
  *to++ = ':';
  to = ssparse::PutNumber(to, place.at.column);
  to = ssparse::PadTo(to, row + kKindColumn);
  to = ssparse::PutBytes(to, KindName(kind));
  rows.Done(ssparse::PadTo(to, row + kTextColumn));
  if (from_file)
    rows.PutInParts(text, ssparse::kHexEscapeLength, ssparse::PutControlsEscaped);
  else
    rows.PutInParts(text, 1, ssparse::PutBytes);
  rows.Done(ssparse::PutLiteral(rows.Room(1), "\n"));
}

// One jsonl line: the kind, the text as UTF-8, the bytes in hex and the place.
void PutJsonRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place, ElementKind kind,
                std::string_view text, std::string_view bytes) {
  constexpr std::size_t kHead = 64, kMiddle = 16, kTail = 64 + 4 * ssparse::kMaxNumberLength;
  char* to = ssparse::PutLiteral(rows.Room(kHead), "{\"kind\":\"");
  to = ssparse::PutBytes(to, KindName(kind));
  rows.Done(ssparse::PutLiteral(to, "\",\"text\":\""));
  rows.PutInParts(text, ssparse::kJsonBytesPerByte, ssparse::PutJsonChars);
  rows.Done(ssparse::PutLiteral(rows.Room(kMiddle), "\",\"hex\":\""));
  rows.PutInParts(bytes, 2, ssparse::PutHex);
  to = ssparse::PutLiteral(rows.Room(kTail), "\",\"offset\":");
  to = ssparse::PutNumber(to, place.offset);
  to = ssparse::PutLiteral(to, ",\"length\":");
  to = ssparse::PutNumber(to, place.length);
  to = ssparse::PutLiteral(to, ",\"line\":");
  to = ssparse::PutNumber(to, place.at.line);
  to = ssparse::PutLiteral(to, ",\"column\":");
  to = ssparse::PutNumber(to, place.at.column);
  rows.Done(ssparse::PutLiteral(to, "}\n"));
}

}  // namespace ssparse::cli
