// What the server reads from the protocol's JSON and writes to it: the error a request is
// answered with when its parameters are wrong, and the fields of parameters, each read with a
// check of its type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "documents.h"
#include "json_rpc.h"

namespace ssp::lsp {

// A request that cannot be answered with a result: the error code and message to answer with.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Raises the InvalidParams error with message.
[[noreturn]] void BadParams(const std::string& message);

// The fields of params, each read with a check of its type: a missing or wrong-typed field is
// an InvalidParams error that names it.
const Json& Field(const Json& object, const char* key);
// The field, or none when it is missing or null (or object is no object).
const Json* OptionalField(const Json& object, const char* key);
const Json& ObjectField(const Json& object, const char* key);
const std::string& StringField(const Json& object, const char* key);
// An unsigned integer, as large as a size can be at most.
std::size_t UnsignedValue(const Json& value, const char* key);
std::size_t UnsignedField(const Json& object, const char* key);
std::int64_t IntegerField(const Json& object, const char* key);
Position PositionField(const Json& object, const char* key);
Range RangeField(const Json& object, const char* key);

Json PositionJson(Position p);

}  // namespace ssp::lsp
