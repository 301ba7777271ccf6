// The rows of "ssparse parse": each element with where it stands in the file.
#pragma once

#include <string_view>

#include "checker.h"
#include "row_writer.h"
#include "script_source.h"

namespace ssp::cli {

// "LINE:COLUMN", the kind and the text, in columns. A text from the file gets its control
// characters escaped here; a decoded one has them escaped already.
void PutTableRow(ssp::RowWriter& rows, const ssp::ElementPlace& place, ssp::ElementKind kind,
                 std::string_view text, bool from_file);

// One jsonl line: the kind, the text as UTF-8, the bytes in hex and the place.
void PutJsonRow(ssp::RowWriter& rows, const ssp::ElementPlace& place, ssp::ElementKind kind,
                std::string_view text, std::string_view bytes);

}  // namespace ssp::cli
