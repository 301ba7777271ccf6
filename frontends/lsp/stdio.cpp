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
#include <poll.h>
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

// Reads what standard input holds, at least a byte, into buffer; 0 at its end, on an error, or
// once wake (a descriptor, or -1 for none) becomes readable. A read of the descriptor returns
// what a pipe has, where fread would wait to fill the buffer while the client waits for an answer.
std::size_t ReadSome(std::vector<char>& buffer, [[maybe_unused]] int wake) {
#ifndef _WIN32
  // Waits for standard input or the wake pipe; poll ignores a descriptor of -1.
  pollfd fds[2] = {{0, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[1].revents != 0) return 0;
    if (fds[0].revents != 0) break;  // data, a hang-up or an error: the read says which
  }
#endif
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

// Cuts frames out of standard input into the inbox on a thread of its own, until the input ends
// or the reader is destroyed. The thread is joined before the server returns, as an editor may
// keep its end of the pipe open after exit: on POSIX a pipe of the reader's own wakes it from its
// wait. A blocking _read on Windows cannot be woken, so there, as where that pipe cannot be made,
// the thread is left to end with the process.
class StdinReader {
 public:
  explicit StdinReader(std::shared_ptr<Inbox> inbox) {
#ifndef _WIN32
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
#endif
    thread_ = std::thread([inbox = std::move(inbox), wake = wake_[0]] {
      MessageReader reader;
      std::vector<char> buffer(1 << 16);
      for (;;) {
        const std::size_t n = ReadSome(buffer, wake);
        if (n != 0) reader.Feed(std::string_view(buffer.data(), n));
        std::vector<Frame> frames;
        while (std::optional<Frame> frame = reader.Next()) frames.push_back(std::move(*frame));
        const std::lock_guard<std::mutex> lock(inbox->mutex);
        for (Frame& f : frames) inbox->frames.push_back(std::move(f));
        if (n == 0) inbox->closed = true;
        inbox->ready.notify_one();
        if (n == 0) return;
      }
    });
  }
  StdinReader(const StdinReader&) = delete;
  StdinReader& operator=(const StdinReader&) = delete;

  ~StdinReader() {
    if (wake_[1] < 0) {
      thread_.detach();
      return;
    }
#ifndef _WIN32
    const char stop = 0;
    while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
#endif
  }

 private:
  int wake_[2] = {-1, -1};  // the pipe that stops the thread: its read end, its write end
  std::thread thread_;
};

}  // namespace

int RunStdio(ServerOptions options) {
#if defined(__GLIBC__)
  // A block of 1 MiB or more (a document, its code page 932 form, the lists of its elements) gets
  // a mapping of its own, which goes back to the system when it is freed, and the heap is
  // trimmed once 2 MiB at its top are free. glibc's default raises both after the first such
  // block is freed, and the heap of a long-running server then keeps the peak of its checks
  // resident (bench/README.md has the figures of bench/lsp_session.py).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
  const auto inbox = std::make_shared<Inbox>();
  const StdinReader reader(inbox);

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
