/*
 * Moves byte strings and integers between host values and C++, and registers commands with the
 * host. NewIntValue and NewStrValue first create an empty value and then fill it through the
 * matching Set function, so each kind of content is written in one place.
 */
#include "dll_plugin_helper.h"

#include "classes.h"
#include "druvo_import.h"

std::string ValueToStr(ValueHandle value, std::size_t room) {
  if (value == 0) return {};
  // Texts of up to 255 bytes take one host call.
  std::string text(256, '\0');
  // The host returns the whole length even when it had to cut the text. A text of 255 bytes fits
  // the 256 with its NUL; one of 256 needs the second call.
  const auto length = static_cast<std::uint32_t>(ruvo_var2str(value, text.data(), 255));
  if (length > 255) {
    // Reserving before the assign lets one allocation hold the text, its NUL and the caller's
    // room.
    text.reserve(static_cast<std::size_t>(length) + 1 + room);
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    ruvo_var2str(value, text.data(), static_cast<std::int32_t>(length));
  }
  text.resize(length);
  return text;
}

std::int32_t ValueToInt(ValueHandle value) { return ruvo_var2int(value); }

namespace {

// A new host value holding nothing; made on every element, so without a text to test.
ValueHandle NewEmptyValue() { return ruvo_var_new(nullptr); }

}  // namespace

ValueHandle NewValue(const std::string& text) {
  return text.empty() ? NewEmptyValue() : ruvo_var_new(text.c_str());
}

void SetIntValue(ValueHandle value, std::int32_t integer) { ruvo_int2var(integer, value); }

void SetStrValue(ValueHandle value, std::string_view s) {
  // An empty view may carry a null data pointer, so a literal goes to the host instead.
  if (s.empty())
    ruvo_str2var("", value);
  else
    ruvo_bin2var(s.data(), static_cast<std::int32_t>(s.size()), value);
}

ValueHandle NewIntValue(std::int32_t integer) {
  const ValueHandle value = NewEmptyValue();
  SetIntValue(value, integer);
  return value;
}

ValueHandle NewStrValue(std::string_view s) {
  const ValueHandle value = NewEmptyValue();
  SetStrValue(value, s);
  return value;
}

std::int32_t CheckTag(std::int32_t tag, std::int32_t second) { return ruvo_check_tag(tag, second); }

void RegisterFunction(const std::string& name, const std::string& definition, std::int32_t tag,
                      CommandHandler handler, const std::string& /*description*/,
                      const std::string& /*sixth*/) {
  try {
    CheckTag(tag, 0);
  } catch (...) {
    // 『 name 』(tag= N )が重複しています。
    throw ssp::classlib::Exception(
        "\201w" + name + "\201x(tag=" + std::to_string(tag) +
        ")\202\252\217d\225\241\202\265\202\304\202\242\202\334\202\267\201B");
  }
  ruvo_addFunction(name.c_str(), definition.c_str(), handler, tag);
}
