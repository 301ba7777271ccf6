// The encodings that scripts, pattern files and dictionaries are read in. Every reader and
// every front end speaks of a text's encoding by this one enum; what a user may ask for (with
// "tell from the bytes" beside these two) is the authoring core's EncodingChoice.
#pragma once

#include <cstdint>

namespace ssp::language {

enum class Encoding : std::uint8_t {
  kCp932,  // code page 932 (Shift_JIS with Microsoft's extensions)
  kUtf8,   // UTF-8
};

}  // namespace ssp::language
