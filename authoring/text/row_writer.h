// Output written through a pointer. A piece of a row asks for room for as many bytes as it can
// take at most, is written without a check per byte, and says where it ended; the buffer goes to
// its sink whenever the room asked for is not left. For millions of short rows this replaces a
// dozen appends with their capacity checks and library calls per row.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace ssp {

class RowWriter {
 public:
  using Sink = void (*)(std::string_view bytes);

  explicit RowWriter(Sink sink, std::size_t size = std::size_t{1} << 16)
      : sink_(sink), size_(size), buffer_(std::make_unique_for_overwrite<char[]>(size)) {}
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Where to write up to n bytes; what was written before stays, in order, before them.
  char* Room(std::size_t n) {
    if (n > size_ - used_) MakeRoom(n);
    return buffer_.get() + used_;
  }
  // The bytes from the last Room up to end are written.
  void Done(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  // Writes text through put(to, part), which writes at most per_byte bytes for each byte of part
  // and returns where it ended, in parts of at most kPart bytes: a long text needs no room of its
  // whole size.
  template <typename Put>
  void PutInParts(std::string_view text, std::size_t per_byte, Put put) {
    while (!text.empty()) {
      const std::string_view part = text.substr(0, kPart);
      Done(put(Room(part.size() * per_byte), part));
      text.remove_prefix(part.size());
    }
  }

  // Hands every written byte to the sink.
  void Flush() {
    if (used_ != 0) sink_({buffer_.get(), used_});
    used_ = 0;
  }

 private:
  static constexpr std::size_t kPart = 4096;

  void MakeRoom(std::size_t n) {
    Flush();
    if (n <= size_) return;
    size_ = n;
    buffer_ = std::make_unique_for_overwrite<char[]>(n);
  }

  Sink sink_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

inline char* PutBytes(char* to, std::string_view bytes) {
  std::memcpy(to, bytes.data(), bytes.size());
  return to + bytes.size();
}

// A literal, copied with its length known to the compiler.
template <std::size_t N>
char* PutLiteral(char* to, const char (&literal)[N]) {
  std::memcpy(to, literal, N - 1);
  return to + N - 1;
}

inline constexpr std::size_t kMaxNumberLength = 20;  // the digits of any std::size_t

inline char* PutNumber(char* to, std::size_t n) {
  return std::to_chars(to, to + kMaxNumberLength, n).ptr;
}

// Spaces from to up to column end, and at least one.
inline char* PadTo(char* to, char* end) {
  if (end <= to) end = to + 1;
  std::memset(to, ' ', static_cast<std::size_t>(end - to));
  return end;
}

}  // namespace ssp
