// JSON-RPC 2.0 messages as the Language Server Protocol frames them on a byte stream: a header
// block ("Content-Length: N", lines ending in CR LF, then an empty line) and N bytes of JSON.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ssp::lsp {

using Json = nlohmann::json;

// The error codes of JSON-RPC and of the protocol that the server answers with.
namespace error_code {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestCancelled = -32800;
}  // namespace error_code

// The largest body a header may announce (a bigger one is a malformed header).
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 30;
// The longest header block; a longer one without its empty line is a malformed header.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 16;

// One message cut from the stream: its body, or a header block that could not be read.
struct Frame {
  bool bad_header = false;
  std::string body;  // when !bad_header: the bytes that the header announced
};

// Cuts messages out of bytes fed in pieces of any size. A malformed header block (no
// Content-Length, a value that is not a number, a line without a colon) is a bad_header frame,
// and reading goes on after its empty line; a header block that never ends is dropped once it
// exceeds kMaxHeaderBytes.
class MessageReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, if the bytes fed so far hold one.
  std::optional<Frame> Next();
  // Bytes fed and not yet taken.
  std::size_t Pending() const { return buffer_.size() - begin_; }

 private:
  void Compact();

  std::string buffer_;
  std::size_t begin_ = 0;                 // where the next header block begins
  std::size_t searched_ = 0;              // where the search for its end goes on
  std::optional<std::size_t> body_size_;  // of the message whose header was read
};

// The Content-Length of a header block (without its empty line); none when it is malformed.
std::optional<std::size_t> ContentLength(std::string_view header);

// message framed for the stream: its header and its JSON, with what is no UTF-8 replaced.
std::string Framed(const Json& message);

// Messages that the server sends.
Json Response(const Json& id, Json result);
Json ErrorResponse(const Json& id, int code, std::string message);
Json Notification(std::string method, Json params);
Json Request(const Json& id, std::string method, Json params);

}  // namespace ssp::lsp
