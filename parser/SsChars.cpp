#include "SsChars.h"

#include <optional>

#include "lead_bytes.h"

namespace ssp::engine_detail {

const CharTable& CurrentChars() {
  // Per thread, so that threads that parse side by side never write one table.
  thread_local std::optional<CharTable> table;
  thread_local unsigned table_code_page = 0;
  if (!table || table_code_page != ssp::codepage::CurrentAnsiCodePage()) {
    table.emplace(ssp::codepage::LeadByteSet());
    table_code_page = ssp::codepage::CurrentAnsiCodePage();
  }
  return *table;
}

}  // namespace ssp::engine_detail
