#include "protocol.h"

#include <limits>

namespace ssp::lsp {

void BadParams(const std::string& message) {
  throw ProtocolError(error_code::kInvalidParams, message);
}

const Json& Field(const Json& object, const char* key) {
  if (!object.is_object()) BadParams(std::string("an object with \"") + key + "\" was expected");
  const auto it = object.find(key);
  if (it == object.end()) BadParams(std::string("\"") + key + "\" is missing");
  return *it;
}

const Json* OptionalField(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& ObjectField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (!value.is_object()) BadParams(std::string("\"") + key + "\" must be an object");
  return value;
}

const std::string& StringField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (!value.is_string()) BadParams(std::string("\"") + key + "\" must be a string");
  return value.get_ref<const std::string&>();
}

std::size_t UnsignedValue(const Json& value, const char* key) {
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
    BadParams(std::string("\"") + key + "\" must be an unsigned integer");
  const auto n = value.get<std::uint64_t>();
  return n > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                     : static_cast<std::size_t>(n);
}

std::size_t UnsignedField(const Json& object, const char* key) {
  return UnsignedValue(Field(object, key), key);
}

std::int64_t IntegerField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      BadParams(std::string("\"") + key + "\" is too large");
    return static_cast<std::int64_t>(n);
  }
  if (!value.is_number_integer()) BadParams(std::string("\"") + key + "\" must be an integer");
  return value.get<std::int64_t>();
}

Position PositionField(const Json& object, const char* key) {
  const Json& value = ObjectField(object, key);
  return {UnsignedField(value, "line"), UnsignedField(value, "character")};
}

Range RangeField(const Json& object, const char* key) {
  const Json& value = ObjectField(object, key);
  return {PositionField(value, "start"), PositionField(value, "end")};
}

Json PositionJson(Position p) { return Json{{"line", p.line}, {"character", p.character}}; }

}  // namespace ssp::lsp
