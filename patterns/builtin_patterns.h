// The built-in tag and meta pattern sets (tags.txt and metas.txt), one pattern a line.
#pragma once

namespace ssp {
extern const char kBuiltinTags[];
extern const char kBuiltinMetas[];
}  // namespace ssp
