// The rows of "ssparse parse": each element with where it stands in the file, as a table for
// people or as jsonl.
#include "element_rows.h"

#include "element_kinds.h"
#include "engine_messages.h"
#include "json_escape.h"

namespace ssp::cli {

using ssp::ElementKind;
using ssp::language::KindName;

// "LINE:COLUMN", the kind and the text, in columns. A text from the file gets its control
// characters escaped here; a decoded one has them escaped already.
void PutTableRow(ssp::RowWriter& rows, const ssp::ElementPlace& place, ElementKind kind,
                 std::string_view text, bool from_file) {
  constexpr std::size_t kKindColumn = 10, kTextColumn = 19, kLongestKind = 8;
  char* const row = rows.Room(2 * ssp::kMaxNumberLength + 3 + kLongestKind + kTextColumn);
  char* to = ssp::PutNumber(row, place.at.line);
  *to++ = ':';
  to = ssp::PutNumber(to, place.at.column);
  to = ssp::PadTo(to, row + kKindColumn);
  to = ssp::PutBytes(to, KindName(kind));
  rows.Done(ssp::PadTo(to, row + kTextColumn));
  if (from_file)
    rows.PutInParts(text, ssp::kHexEscapeLength, ssp::PutControlsEscaped);
  else
    rows.PutInParts(text, 1, ssp::PutBytes);
  rows.Done(ssp::PutLiteral(rows.Room(1), "\n"));
}

// One jsonl line: the kind, the text as UTF-8, the bytes in hex and the place.
void PutJsonRow(ssp::RowWriter& rows, const ssp::ElementPlace& place, ElementKind kind,
                std::string_view text, std::string_view bytes) {
  constexpr std::size_t kHead = 64, kMiddle = 16, kTail = 64 + 4 * ssp::kMaxNumberLength;
  char* to = ssp::PutLiteral(rows.Room(kHead), "{\"kind\":\"");
  to = ssp::PutBytes(to, KindName(kind));
  rows.Done(ssp::PutLiteral(to, "\",\"text\":\""));
  rows.PutInParts(text, ssp::kJsonBytesPerByte, ssp::PutJsonChars);
  rows.Done(ssp::PutLiteral(rows.Room(kMiddle), "\",\"hex\":\""));
  rows.PutInParts(bytes, 2, ssp::PutHex);
  to = ssp::PutLiteral(rows.Room(kTail), "\",\"offset\":");
  to = ssp::PutNumber(to, place.offset);
  to = ssp::PutLiteral(to, ",\"length\":");
  to = ssp::PutNumber(to, place.length);
  to = ssp::PutLiteral(to, ",\"line\":");
  to = ssp::PutNumber(to, place.at.line);
  to = ssp::PutLiteral(to, ",\"column\":");
  to = ssp::PutNumber(to, place.at.column);
  rows.Done(ssp::PutLiteral(to, "}\n"));
}

}  // namespace ssp::cli
