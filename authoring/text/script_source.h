// A script or pattern file as read, the code page 932 text the plug-in gets from it, and where
// each element that the plug-in returns stands in the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.h"
#include "text_position.h"

namespace ssp {

struct SourceText {
  std::string file;  // the bytes as read
  Encoding encoding = Encoding::kCp932;
  std::size_t text_begin = 0;  // after the byte order mark of a UTF-8 file
  // The code page 932 text that the plug-in is given where it is not the file itself: the form
  // of a UTF-8 file, or a copy of a code page 932 file with its zero bytes blanked.
  std::optional<std::string> converted;

  // What the plug-in is given.
  std::string_view Cp932() const { return converted ? std::string_view(*converted) : file; }
  // The file's bytes [offset, offset + length) as UTF-8: decoded from code page 932, or as they
  // are in a UTF-8 file; what is no character becomes U+FFFD.
  std::string Utf8At(std::size_t offset, std::size_t length) const;
  // How columns count characters in the file.
  Characters FileCharacters() const {
    return encoding == Encoding::kUtf8 ? Characters::kUtf8 : Characters::kCp932;
  }
};

// The most encoding problems that one message lists.
inline constexpr std::size_t kMaxReportedCharacters = 20;

// file read under choice. Raises EncodingError when a UTF-8 file holds what cannot be converted
// to code page 932 or is no UTF-8; its message lists, one a line as "NAME:LINE:COLUMN: REASON",
// each such place (up to kMaxReportedCharacters, then how many more).
SourceText DecodeSource(std::string file, EncodingChoice choice, const std::string& name);
// The same without raising: every place that is no character of the file's encoding, or has no
// code page 932 form, is appended to problems (offsets in the file), and the converted text
// holds kCp932Placeholder there.
SourceText DecodeSource(std::string file, EncodingChoice choice,
                        std::vector<EncodingProblem>& problems);
// The same on a source whose file is set (and stays where it is): its other fields are set.
void DecodeSourceInPlace(SourceText& source, EncodingChoice choice,
                         std::vector<EncodingProblem>& problems);

// The file offsets of source's zero bytes. The text that the plug-in is given gets a space for
// each, as the host's texts end at a zero byte and the rest of the script would go unseen.
std::vector<std::size_t> BlankZeroBytes(SourceText& source);

// How the plug-in scanned the script, which decides how a text run's bytes stand for the file's.
struct ScanSwitches {
  bool leave_escape = true;
  bool escape_invalid_meta = false;
  bool double_byte = true;  // the module steps over code page 932 double-byte characters
};

struct ElementPlace {
  std::size_t offset = 0;  // in the file, a byte order mark counted
  std::size_t length = 0;  // bytes of the file that the element covers
  TextPosition at{1, 1};
};

// Walks the file once, element by element in the plug-in's order: tags, meta words and error
// tags are the file's own bytes, and a text run covers the bytes that it writes, with escape
// pairs collapsed (without LeaveEscape) and unmatched percent signs widened (with
// EscapeInvalidMeta) exactly as the plug-in does.
class ElementPlacer {
 public:
  // Whether each place gets its line and column, or only its offset and length (at stays 1:1).
  enum class Lines { kCounted, kNotCounted };

  // source must outlive the placer, which must see every element of a script free of zero bytes.
  ElementPlacer(const SourceText& source, ScanSwitches switches, Lines lines = Lines::kCounted);

  // The place of the next element; raises std::logic_error when the element is not what the
  // file holds there.
  ElementPlace Next(std::string_view element, bool is_text_run);

  // For a UTF-8 file, the last placed element in the file's own UTF-8: its bytes there, with
  // collapsed and widened escapes written as the element writes them. None where the element
  // begins or ends inside a character (a module that steps over bytes, not characters).
  const std::optional<std::string>& FileText() const { return file_text_; }

 private:
  std::size_t TextRunLength(std::string_view element);
  std::size_t FileOffsetOf(std::size_t cp932_offset, bool& on_character);
  void AppendFileBytes(std::size_t cp932_begin, std::size_t cp932_end);

  const SourceText& source_;
  std::string_view cp932_;
  ScanSwitches switches_;
  LineCounter lines_;
  bool count_lines_;
  std::size_t next_ = 0;  // in cp932_
  // For a UTF-8 file: the code page 932 character that begins at char_begin_ stands at the file's
  // char_file_, and the next one begins at next_char_ and next_char_file_.
  std::size_t char_begin_ = 0, char_file_ = 0;
  std::size_t next_char_ = 0, next_char_file_ = 0;
  std::optional<std::string> file_text_;
};

}  // namespace ssp
