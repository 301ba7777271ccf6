// The SP_CMD command: one subcommand on one parser object per call.
#pragma once

#include "SsParser.h"
#include "druvo_import_types.h"
#include "lead_bytes.h"

// The command layer's parser object: a TSsParser that remembers the group it was created for.
// It parses with the Lead-byte set of the system's ANSI code page as it is when it is made.
class TVoziZirozeda : public TSsParser {
 public:
  explicit TVoziZirozeda(ValueHandle group)
      : TSsParser(nullptr, ssp::codepage::LeadByteSet()), Group(group) {}

  const ValueHandle Group;  // argument A of the "create" call that made the object
};

// The handler of SP_CMD: arguments A (the script's group), B (the subcommand), C (its argument).
// Returns a new value with the result, or 0. Raises the general error with the message of the
// command layer, or passes on the parser's and the host's errors unchanged.
RUVO_HOST_ENTRY ValueHandle RUVO_CALL ProcSpCmd(CallHandle call);
