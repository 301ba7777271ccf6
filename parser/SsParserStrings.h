// The parser's table of resource strings (code page 932); the texts are the language's.
#pragma once

#include "classes.h"
#include "engine_messages.h"

namespace ssp::engine_strings {

inline constexpr ssp::classlib::TResourceString kIndexOutOfRange{1,
                                                                 ssp::language::kIndexOutOfRange};
inline constexpr ssp::classlib::TResourceString kWrongElementType{2,
                                                                  ssp::language::kWrongElementType};
inline constexpr ssp::classlib::TResourceString kTagPatternError{3, ssp::language::kFaultyTagLine};
inline constexpr ssp::classlib::TResourceString kInputTooLong{4, ssp::language::kInputTooLong};

}  // namespace ssp::engine_strings
