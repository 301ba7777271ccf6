#include "tool_io.h"

#include <unistd.h>
#ifndef _WIN32
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include "checker.h"
#include "line_index.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ssp::cli {
namespace {

// Why the first write to standard output that failed did so; 0 while none has.
int g_write_errno = 0;

}  // namespace

void WriteStdout(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && g_write_errno == 0)
    g_write_errno = errno;
}

void WriteStderr(std::string_view bytes) { std::cerr << bytes; }

// utf8 in the terminal's encoding; every non-ASCII byte as "?" where it has no form there.
std::string ToTerminalLenient(std::string_view utf8, const std::string& terminal) {
  if (terminal == ssp::kUtf8) return std::string(utf8);
  try {
    return ssp::ConvertStrict(utf8, ssp::kUtf8, terminal);
  } catch (const ssp::EncodingError&) {
    std::string text;
    for (const char c : utf8) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return text;
  }
}

// A message of the tool's (UTF-8), each line after "ssparse: ", in the terminal's encoding.
void PrintMessage(std::string_view utf8, const std::string& terminal) {
  const std::string text = ToTerminalLenient(utf8, terminal);
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    std::cerr << "ssparse: " << std::string_view(text).substr(begin, end - begin) << "\n";
    begin = end + 1;
  }
}

// rc, unless what was printed could not all be written: then exit status 2 with the system's
// message, so that a full disk or a closed pipe is not reported as success.
int FinishOutput(int rc) {
  errno = 0;
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  if (!failed) return rc;
  const int error = g_write_errno != 0 ? g_write_errno : errno;
  std::cerr << "ssparse: cannot write standard output: "
            << (error != 0 ? std::strerror(error) : "write error") << "\n";
  return kExitUsage;
}

// The columns of the terminal on standard output; else COLUMNS, else 120.
std::size_t TerminalWidth() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
#endif
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return 120;
}

// Color for "auto" (on a terminal, unless NO_COLOR is set and not empty), "always" or "never".
bool ColorWanted(const std::string& choice, bool terminal) {
  const char* no_color = std::getenv("NO_COLOR");
  return choice == "always" ||
         (choice == "auto" && terminal && (no_color == nullptr || *no_color == '\0'));
}

namespace {

// The whole stream; what stops the read (a directory, a device error) is a UsageError that
// names source.
// size_hint, the size the stream is expected to have, lets a file be read in one piece.
std::string ReadAll(std::istream& in, const std::string& source, std::size_t size_hint = 0) {
  errno = 0;
  try {
    std::string bytes;
    std::size_t size = 0;
    do {
      bytes.resize(size == 0 && size_hint != 0
                       ? size_hint + 1
                       : std::max<std::size_t>(bytes.size() * 2, std::size_t{1} << 16));
      in.read(bytes.data() + size, static_cast<std::streamsize>(bytes.size() - size));
      size += static_cast<std::size_t>(in.gcount());
    } while (in && size == bytes.size());
    bytes.resize(size);
    // A stream of unknown size (an empty file among them) was read into a 64 KiB buffer at
    // least; what it did not fill is given back, as the bytes are kept while the file is checked.
    if (bytes.capacity() > 2 * size + 64) bytes.shrink_to_fit();
    if (!in.bad()) return bytes;
  } catch (const std::ios_base::failure&) {
    // The stream buffer reports a failing read by throwing; errno still says why.
  }
  throw UsageError("cannot read " + source + ": " +
                   (errno != 0 ? std::strerror(errno) : "read error"));
}

}  // namespace

std::string ReadFile(const std::string& path) {
  if (path.empty() || path == "-") {
    // "check - -" reads standard input from two threads: one at a time.
    static std::mutex stdin_reader;
    const std::lock_guard<std::mutex> lock(stdin_reader);
    std::ios::sync_with_stdio(false);
    return ReadAll(std::cin, "standard input");
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw UsageError("cannot read " + path + ": " + std::strerror(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ReadAll(in, path, ec ? 0 : static_cast<std::size_t>(size));
}

// How a script named on the command line is named in messages.
std::string DisplayName(const std::string& name) {
  return name.empty() || name == "-" ? "<stdin>" : name;
}

// The host's texts end at a zero byte, so the plug-in would see only the script before one.
void RefuseZeroByte(const ssp::SourceText& source, const std::string& name) {
  const std::size_t zero = source.file.find('\0', source.text_begin);
  if (zero == std::string::npos) return;
  const ssp::Finding f = ssp::ZeroByteFindings(source, {zero}).front();
  const ssp::TextPosition at =
      ssp::LineIndex(source.file, source.FileCharacters(), source.text_begin)
          .At(f.offset, ssp::ColumnCount::kCharacters);
  throw UsageError(DisplayName(name) + ":" + std::to_string(at.line) + ":" +
                   std::to_string(at.column) + ": " + f.message);
}

// The code page 932 text of source, taken out of it.
std::string TakeCp932(ssp::SourceText& source) {
  return source.converted ? std::move(*source.converted) : std::move(source.file);
}

// A file or standard input in its encoding; a character that cannot be converted is a
// UsageError naming each.
ssp::SourceText ReadSource(const std::string& name, ssp::EncodingChoice choice) {
  try {
    return ssp::DecodeSource(ReadFile(name), choice, DisplayName(name));
  } catch (const ssp::EncodingError& e) {
    throw UsageError(e.what());
  }
}

}  // namespace ssp::cli
