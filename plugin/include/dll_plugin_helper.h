// The value bridge between host values and byte strings or integers, and command registration.
// Strings pass as they are, with no code-page conversion; nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>

#include "druvo_import_types.h"

// The value's text; the empty string for 0, without asking the host.
// The text of value; room is reserved for that many more bytes after it.
std::string ValueToStr(ValueHandle value, std::size_t room = 0);
std::int32_t ValueToInt(ValueHandle value);
// A new host value; holding text, or nothing when text is empty.
ValueHandle NewValue(const std::string& text);
void SetIntValue(ValueHandle value, std::int32_t integer);
// Stores s whole, zero bytes included.
void SetStrValue(ValueHandle value, std::string_view s);
ValueHandle NewIntValue(std::int32_t integer);
ValueHandle NewStrValue(std::string_view s);

// The host's tag check, its result unchanged.
std::int32_t CheckTag(std::int32_t tag, std::int32_t second);
// Has the host check tag, then registers the command. When the check raises, raises the general
// error "『name』(tag=N)が重複しています。" instead and registers nothing. The description and the
// sixth text are not passed on.
void RegisterFunction(const std::string& name, const std::string& definition, std::int32_t tag,
                      CommandHandler handler, const std::string& description,
                      const std::string& sixth);
