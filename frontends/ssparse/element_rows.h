// The rows of "ssparse parse": each element with where it stands in the file.
#pragma once

#include <string_view>

#include "checker.h"
#include "row_writer.h"
#include "script_source.h"

namespace ssparse::cli {

// "LINE:COLUMN", the kind and the text, in columns. A text from the file gets its control
// characters escaped here; a decoded one has them escaped already.
void PutTableRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place,
                 ssparse::ElementKind kind, std::string_view text, bool from_file);

// One jsonl line: the kind, the text as UTF-8, the bytes in hex and the place.
void PutJsonRow(ssparse::RowWriter& rows, const ssparse::ElementPlace& place,
                ssparse::ElementKind kind, std::string_view text, std::string_view bytes);

}  // namespace ssparse::cli
