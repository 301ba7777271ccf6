#include "SsChars.h"

#include <optional>

#include "LeadBytes.h"

namespace ssparser_detail {

const CharTable& CurrentChars() {
  // Per thread, so that threads that parse side by side never write one table.
  thread_local std::optional<CharTable> table;
  thread_local unsigned table_code_page = 0;
  if (!table || table_code_page != codepage::CurrentAnsiCodePage()) {
    table.emplace(codepage::LeadByteSet());
    table_code_page = codepage::CurrentAnsiCodePage();
  }
  return *table;
}

}  // namespace ssparser_detail
