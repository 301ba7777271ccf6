// How the host runtime raises: a HostError whose message is built only when it is raised.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "druvo_host.h"

namespace ssp::druvo::detail {

inline void AppendPiece(std::string& out, std::string_view piece) { out.append(piece); }

template <typename Integer>
requires std::is_integral_v<Integer>
void AppendPiece(std::string& out, Integer n) { out += std::to_string(n); }

// Raises an Error (a HostError or one derived from it) whose message is the pieces joined. The
// message is only built here, out of line, so that the checks on the value paths cost no string
// building.
template <typename Error, typename... Pieces>
[[noreturn]] [[gnu::noinline]] [[gnu::cold]] void FailWith(const Pieces&... pieces) {
  std::string message = "druvo: ";
  (AppendPiece(message, pieces), ...);
  throw Error(message);
}

// Raises a HostError whose message is the pieces joined.
template <typename... Pieces>
[[noreturn]] void Fail(const Pieces&... pieces) {
  FailWith<HostError>(pieces...);
}

}  // namespace ssp::druvo::detail
