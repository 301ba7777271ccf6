// The parser's table of resource strings (code page 932); the texts are the language's.
#pragma once

#include "Classes.h"
#include "engine_messages.h"

namespace ssparser_strings {

inline constexpr classlib::TResourceString kIndexOutOfRange{1, ssp::language::kIndexOutOfRange};
inline constexpr classlib::TResourceString kWrongElementType{2, ssp::language::kWrongElementType};
inline constexpr classlib::TResourceString kTagPatternError{3, ssp::language::kFaultyTagLine};
inline constexpr classlib::TResourceString kInputTooLong{4, ssp::language::kInputTooLong};

}  // namespace ssparser_strings
