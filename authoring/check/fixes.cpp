#include "fixes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <process.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ssp {

namespace fs = std::filesystem;

std::vector<Edit> SafeEdits(const std::vector<Finding>& findings) {
  std::vector<Edit> edits;
  for (const Finding& f : findings)
    if (f.edit && f.edit->safe) edits.push_back(*f.edit);
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
  std::vector<Edit> kept;
  for (Edit& e : edits) {
    if (!kept.empty() &&
        (e.offset < kept.back().offset + kept.back().length || e.offset == kept.back().offset))
      continue;
    kept.push_back(std::move(e));
  }
  return kept;
}

std::string ApplyEdits(std::string_view file, const std::vector<Edit>& edits) {
  std::string out;
  std::size_t size = file.size();
  for (const Edit& e : edits) size += e.replacement.size();
  out.reserve(size);
  std::size_t at = 0;
  for (const Edit& e : edits) {
    out.append(file.substr(at, e.offset - at));
    out += e.replacement;
    at = e.offset + e.length;
  }
  out.append(file.substr(std::min(at, file.size())));
  return out;
}

namespace {

constexpr std::size_t kContext = 3;

// Lines end at LF, as diff and patch split them; a last line may lack one.
struct Lines {
  explicit Lines(std::string_view all) : text(all) {
    starts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
  }
  std::size_t Count() const { return text.empty() ? 0 : starts.size(); }
  // The line that holds byte offset (the last line for the end of the text).
  std::size_t LineOf(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin()) -
           1;
  }
  std::size_t Begin(std::size_t line) const { return starts[line]; }
  std::size_t End(std::size_t line) const {
    return line + 1 < starts.size() ? starts[line + 1] : text.size();
  }

  std::string_view text;
  std::vector<std::size_t> starts;
};

// Each line of text after prefix (written by line_text, if given), with the marker diff writes
// after a line without its LF.
void AppendLines(std::string& out, char prefix, std::string_view text, std::size_t& count,
                 const DiffLineText& line_text = nullptr) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    const bool ended = end != std::string_view::npos;
    end = ended ? end : text.size();
    out += prefix;
    if (line_text)
      line_text(out, text.substr(begin, end - begin));
    else
      out.append(text.substr(begin, end - begin));
    out += ended ? "\n" : "\n\\ No newline at end of file\n";
    ++count;
    begin = ended ? end + 1 : end;
  }
}

// Lines [first, last] of the old text, what the edits in them make of them, and how many lines
// each side has.
struct Change {
  std::size_t first, last;
  std::vector<Edit> edits;
  std::string before, after;
  std::size_t removed = 0, added = 0;
};

std::string HunkRange(std::size_t first, std::size_t count) {
  // A range of no lines names the line before it, as diff writes it.
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

std::vector<Change> ChangesOf(const Lines& lines, const std::vector<Edit>& edits) {
  std::vector<Change> changes;
  for (const Edit& e : edits) {
    const std::size_t first = lines.LineOf(e.offset);
    const std::size_t last = e.length == 0 ? first : lines.LineOf(e.offset + e.length - 1);
    if (!changes.empty() && first <= changes.back().last) {
      changes.back().last = std::max(changes.back().last, last);
      changes.back().edits.push_back(e);
    } else {
      changes.push_back({first, last, {e}, {}, {}});
    }
  }
  for (Change& c : changes) {
    const std::size_t begin = lines.Begin(c.first);
    c.before = lines.text.substr(begin, lines.End(c.last) - begin);
    for (Edit& e : c.edits) e.offset -= begin;
    c.after = ApplyEdits(c.before, c.edits);
    std::string unused;
    AppendLines(unused, '-', c.before, c.removed);
    AppendLines(unused, '+', c.after, c.added);
  }
  return changes;
}

}  // namespace

std::string UnifiedDiff(const std::string& path, std::string_view file,
                        const std::vector<Edit>& edits, const DiffLineText& text) {
  if (edits.empty()) return {};
  const Lines lines(file);
  const std::vector<Change> changes = ChangesOf(lines, edits);
  const std::size_t last_line = std::max<std::size_t>(lines.Count(), 1) - 1;
  std::string out = "--- " + path + "\n+++ " + path + "\n";
  std::ptrdiff_t shift = 0;  // new line numbers minus old ones, after the hunks so far
  for (std::size_t c = 0; c < changes.size();) {
    // One hunk: the changes whose contexts would touch.
    std::size_t end = c + 1;
    while (end < changes.size() && changes[end].first - changes[end - 1].last <= 2 * kContext + 1)
      ++end;
    const std::size_t first = changes[c].first >= kContext ? changes[c].first - kContext : 0;
    const std::size_t last = std::min(changes[end - 1].last + kContext, last_line);
    std::string body;
    std::size_t old_count = 0, new_count = 0;
    std::size_t line = first;
    for (std::size_t k = c; k < end; ++k) {
      const Change& change = changes[k];
      std::size_t context = 0;
      AppendLines(body, ' ',
                  file.substr(lines.Begin(line), lines.Begin(change.first) - lines.Begin(line)),
                  context, text);
      AppendLines(body, '-', change.before, old_count, text);
      AppendLines(body, '+', change.after, new_count, text);
      old_count += context;
      new_count += context;
      line = change.last + 1;
    }
    if (line <= last) {
      std::size_t context = 0;
      AppendLines(body, ' ', file.substr(lines.Begin(line), lines.End(last) - lines.Begin(line)),
                  context, text);
      old_count += context;
      new_count += context;
    }
    const auto new_first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first) + shift);
    out += "@@ -" + HunkRange(first, old_count) + " +" + HunkRange(new_first, new_count) + " @@\n";
    out += body;
    shift += static_cast<std::ptrdiff_t>(new_count) - static_cast<std::ptrdiff_t>(old_count);
    c = end;
  }
  return out;
}

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error("cannot " + what + " " + path + ": " +
                           std::error_code(error, std::generic_category()).message());
}

}  // namespace

void WriteThroughRename(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  // Through a link to the file it names, so that the link stays a link.
  const fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : fs::path(path);
  if (ec) Fail("write", path, ec.value());
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Hidden, so that a folder walk running at the same time does not take it for a script.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".ssparse-";
  const std::string stem = (folder / hidden).string();
#ifdef _WIN32
  const std::string temp = stem + std::to_string(_getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      Fail("write", temp, errno);
    }
  }
  fs::permissions(temp, fs::status(target, ec).permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    Fail("replace", target.string(), ec.value());
  }
#else
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) Fail("write", path, errno);
  std::string temp = stem + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail("create a temporary file beside", path, errno);
  auto fail = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(what, temp, error);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write");
    done += static_cast<std::size_t>(n);
  }
  // The file's owner (where we may give it) and permissions, then its bytes on the disk before
  // the rename makes them the file's.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not the owner: the new file stays ours, as an editor's would.
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) fail("set the permissions of");
  if (::fsync(fd) != 0) fail("flush");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    Fail("write", temp, error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    Fail("replace", target.string(), error);
  }
#endif
}

}  // namespace ssp
