#include "json_rpc.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace ssp::lsp {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::size_t> ContentLength(std::string_view header) {
  std::optional<std::size_t> length;
  while (!header.empty()) {
    const std::size_t end = std::min(header.find("\r\n"), header.size());
    const std::string_view line = header.substr(0, end);
    header.remove_prefix(std::min(end + 2, header.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (!EqualsIgnoringCase(Trimmed(line.substr(0, colon)), "Content-Length")) continue;
    const std::string_view value = Trimmed(line.substr(colon + 1));
    std::size_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || ptr != value.data() + value.size() || value.empty() || length ||
        n > kMaxBodyBytes)
      return std::nullopt;
    length = n;
  }
  return length;
}

void MessageReader::Compact() {
  // Dropping what was taken only once it is most of the buffer keeps every byte moved O(1)
  // times.
  if (begin_ > 4096 && begin_ * 2 > buffer_.size()) {
    buffer_.erase(0, begin_);
    searched_ -= std::min(searched_, begin_);
    begin_ = 0;
  }
}

std::optional<Frame> MessageReader::Next() {
  if (!body_size_) {
    // The search goes on where the last one stopped, so that a header fed byte by byte is read
    // once.
    const std::size_t from = std::max(begin_, searched_);
    const std::size_t end = buffer_.find(kHeaderEnd, from);
    if (end == std::string::npos) {
      searched_ =
          std::max(begin_, buffer_.size() - std::min(buffer_.size(), kHeaderEnd.size() - 1));
      if (buffer_.size() - begin_ > kMaxHeaderBytes) {
        // A header block that never ends: drop it and all but what could begin the next one.
        begin_ = buffer_.size() - (kHeaderEnd.size() - 1);
        Compact();
        return Frame{.bad_header = true, .body = {}};
      }
      return std::nullopt;
    }
    const std::optional<std::size_t> length =
        ContentLength(std::string_view(buffer_).substr(begin_, end - begin_));
    begin_ = end + kHeaderEnd.size();
    if (!length) {
      Compact();
      return Frame{.bad_header = true, .body = {}};
    }
    body_size_ = *length;
  }
  if (buffer_.size() - begin_ < *body_size_) return std::nullopt;
  Frame frame{.bad_header = false, .body = {}};
  if (begin_ + *body_size_ == buffer_.size() && *body_size_ > kMaxHeaderBytes) {
    // A large body that ends the buffer (a document sent whole) becomes the frame's without a
    // second copy, and the buffer does not keep its size for the rest of the session.
    buffer_.erase(0, begin_);
    frame.body = std::exchange(buffer_, std::string());
    begin_ = searched_ = 0;
  } else {
    frame.body = buffer_.substr(begin_, *body_size_);
    begin_ += *body_size_;
  }
  body_size_.reset();
  Compact();
  return frame;
}

std::string Framed(const Json& message) {
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Json Response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json ErrorResponse(const Json& id, int code, std::string message) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", Json{{"code", code}, {"message", std::move(message)}}}};
}

Json Notification(std::string method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", std::move(method)}, {"params", std::move(params)}};
}

Json Request(const Json& id, std::string method, Json params) {
  return Json{
      {"jsonrpc", "2.0"}, {"id", id}, {"method", std::move(method)}, {"params", std::move(params)}};
}

}  // namespace ssp::lsp
