#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "server.h"

namespace ssp::lsp {

namespace {

// Frames read by a thread of its own, so that the server can take every message that has come
// in before it checks: a blocking read of standard input cannot be asked how much is waiting.
struct Inbox {
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Frame> frames;
  bool closed = false;
};

// Reads what standard input holds, at least a byte, into buffer; 0 at its end or on an error.
// A read of the descriptor returns what a pipe has, where fread would wait to fill the buffer
// while the client waits for an answer.
std::size_t ReadSome(std::vector<char>& buffer) {
  for (;;) {
#ifdef _WIN32
    const int n = _read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
#else
    const ssize_t n = read(0, buffer.data(), buffer.size());
#endif
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0 || errno != EINTR) return 0;
  }
}

}  // namespace

int RunStdio(ServerOptions options) {
#if defined(__GLIBC__)
  // A block of 1 MiB or more (a document, its code page 932 form, the lists of its elements) gets
  // a mapping of its own, which goes back to the system when it is freed, and the heap is
  // trimmed once 2 MiB at its top are free. glibc's default raises both after the first such
  // block is freed, and the heap of a long-running server then keeps the peak of its checks
  // resident: 29 MiB instead of 23 after a few checks of the 1 MiB corpus (bench/lsp_session.py).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
  const auto inbox = std::make_shared<Inbox>();
  std::thread([inbox] {
    MessageReader reader;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const std::size_t n = ReadSome(buffer);
      if (n != 0) reader.Feed(std::string_view(buffer.data(), n));
      std::vector<Frame> frames;
      while (std::optional<Frame> frame = reader.Next()) frames.push_back(std::move(*frame));
      const std::lock_guard<std::mutex> lock(inbox->mutex);
      for (Frame& f : frames) inbox->frames.push_back(std::move(f));
      if (n == 0) inbox->closed = true;
      inbox->ready.notify_one();
      if (n == 0) return;
    }
  }).detach();

  Server server(std::move(options), [](const std::string& framed) {
    std::fwrite(framed.data(), 1, framed.size(), stdout);
    std::fflush(stdout);
  });
  for (;;) {
    std::vector<Frame> frames;
    bool closed = false;
    {
      std::unique_lock<std::mutex> lock(inbox->mutex);
      inbox->ready.wait(lock, [&] { return !inbox->frames.empty() || inbox->closed; });
      frames.swap(inbox->frames);
      closed = inbox->closed;
    }
    server.HandleBatch(std::move(frames));
    if (server.exited()) return server.exit_code();
    if (closed) return 1;  // the client went away without exit
  }
}

}  // namespace ssp::lsp
