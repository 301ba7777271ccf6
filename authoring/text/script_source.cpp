#include "script_source.h"

#include <iterator>
#include <stdexcept>

#include "escapes.h"

namespace ssp {

namespace {

// source.file read in the encoding that choice gives; a UTF-8 file converted, its problems
// appended.
void Convert(SourceText& source, EncodingChoice choice, std::vector<EncodingProblem>& problems) {
  const std::string_view file = source.file;
  source.encoding = choice == EncodingChoice::kAuto   ? DetectEncoding(file)
                    : choice == EncodingChoice::kUtf8 ? Encoding::kUtf8
                                                      : Encoding::kCp932;
  if (source.encoding == Encoding::kUtf8) {
    const std::size_t first = problems.size();
    if (file.starts_with(kUtf8Bom)) source.text_begin = kUtf8Bom.size();
    source.converted = Utf8ToCp932(file.substr(source.text_begin), problems);
    for (std::size_t i = first; i < problems.size(); ++i) problems[i].offset += source.text_begin;
  }
}

SourceText Converted(std::string file, EncodingChoice choice,
                     std::vector<EncodingProblem>& problems) {
  SourceText source;
  source.file = std::move(file);
  Convert(source, choice, problems);
  return source;
}

}  // namespace

void DecodeSourceInPlace(SourceText& source, EncodingChoice choice,
                         std::vector<EncodingProblem>& problems) {
  Convert(source, choice, problems);
  if (source.encoding == Encoding::kCp932) {
    std::vector<EncodingProblem> found = Cp932Problems(source.file, 0);
    problems.insert(problems.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
  }
}

SourceText DecodeSource(std::string file, EncodingChoice choice,
                        std::vector<EncodingProblem>& problems) {
  SourceText source;
  source.file = std::move(file);
  DecodeSourceInPlace(source, choice, problems);
  return source;
}

SourceText DecodeSource(std::string file, EncodingChoice choice, const std::string& name) {
  std::vector<EncodingProblem> problems;
  // A code page 932 file goes to the plug-in as it is, whatever it holds.
  SourceText source = Converted(std::move(file), choice, problems);
  if (problems.empty()) return source;
  LineCounter lines(source.file, Characters::kUtf8, source.text_begin);
  std::string message;
  for (std::size_t i = 0; i < problems.size() && i < kMaxReportedCharacters; ++i) {
    const TextPosition at = lines.At(problems[i].offset);
    if (i != 0) message += "\n";
    message += name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
               problems[i].reason;
  }
  if (problems.size() > kMaxReportedCharacters)
    message += "\n" + name + ": " + std::to_string(problems.size() - kMaxReportedCharacters) +
               " more characters that cannot be converted";
  throw EncodingError(message);
}

std::vector<std::size_t> BlankZeroBytes(SourceText& source) {
  std::vector<std::size_t> zeros;
  for (std::size_t i = source.file.find('\0', source.text_begin); i != std::string::npos;
       i = source.file.find('\0', i + 1))
    zeros.push_back(i);
  if (zeros.empty()) return zeros;
  if (!source.converted) source.converted = source.file;
  for (char& c : *source.converted)
    if (c == '\0') c = ' ';
  return zeros;
}

std::string SourceText::Utf8At(std::size_t offset, std::size_t length) const {
  const std::string_view bytes = std::string_view(file).substr(offset, length);
  if (encoding == Encoding::kCp932)
    return Cp932Decoder(kUtf8, Cp932Decoder::Invalid::kReplacementChar, false)(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code = 0;
    const std::size_t n = Utf8SequenceLength(bytes, i, code);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(bytes, i, n);
      i += n;
    }
  }
  return text;
}

ElementPlacer::ElementPlacer(const SourceText& source, ScanSwitches switches, Lines lines)
    : source_(source),
      cp932_(source.Cp932()),
      switches_(switches),
      lines_(source.file, source.FileCharacters(), source.text_begin),
      count_lines_(lines == Lines::kCounted),
      char_file_(source.text_begin),
      next_char_file_(source.text_begin) {}

ElementPlace ElementPlacer::Next(std::string_view element, bool is_text_run) {
  const std::size_t begin = next_;
  bool begins_on_character = true;
  const std::size_t file_begin = FileOffsetOf(begin, begins_on_character);
  const bool utf8 = source_.encoding == Encoding::kUtf8;
  if (utf8 && begins_on_character)
    file_text_.emplace();
  else
    file_text_.reset();

  std::size_t length = element.size();
  if (is_text_run) {
    length = TextRunLength(element);
  } else {
    // An element that is a view of these very bytes (ScriptElements) is what the script holds.
    const bool same_bytes =
        element.data() == cp932_.data() + begin && begin + length <= cp932_.size();
    if (!same_bytes && cp932_.substr(begin, length) != element)
      throw std::logic_error("an element that the script does not hold at byte " +
                             std::to_string(begin));
    AppendFileBytes(begin, begin + length);
  }
  next_ = begin + length;
  bool ends_on_character = true;
  const std::size_t file_end = FileOffsetOf(next_, ends_on_character);
  if (!ends_on_character) file_text_.reset();
  if (!count_lines_) return {file_begin, file_end - file_begin};
  return {file_begin, file_end - file_begin, lines_.At(file_begin)};
}

// Bytes of the script that the text run element covers from next_, checked against it as they
// are stepped over the way the plug-in steps over them.
std::size_t ElementPlacer::TextRunLength(std::string_view element) {
  std::size_t at = next_;
  std::size_t copied_from = at;  // start of the bytes that the run holds as they are
  std::size_t written = 0;
  auto mismatch = [&] {
    return std::logic_error("a text run that the script does not hold at byte " +
                            std::to_string(next_));
  };
  // The run writes replacement for the count script bytes at at.
  auto rewritten = [&](std::string_view replacement, std::size_t count) {
    if (element.substr(written, replacement.size()) != replacement) throw mismatch();
    AppendFileBytes(copied_from, at);
    if (file_text_) *file_text_ += replacement;
    written += replacement.size();
    at += count;
    copied_from = at;
  };
  while (written < element.size()) {
    if (at >= cp932_.size()) throw mismatch();
    const char b = cp932_[at];
    const char after = at + 1 < cp932_.size() ? cp932_[at + 1] : '\0';
    std::size_t count = 1;
    if (ssp::language::IsEscapePair(static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(after))) {
      if (!switches_.leave_escape) {
        rewritten(ssp::language::EscapePairText(cp932_.substr(at, 2), switches_.leave_escape), 2);
        continue;
      }
      count = 2;
    } else if (b == '%') {
      if (switches_.escape_invalid_meta) {
        rewritten(ssp::language::kEscapedPercent, 1);
        continue;
      }
    } else if (switches_.double_byte) {
      count = Cp932CharLength(cp932_, at);
    }
    // Where the run is a view of the script's bytes at the same place, they are equal: only
    // the run's end is checked against the character's.
    const bool same_bytes = element.data() + written == cp932_.data() + at;
    if (same_bytes ? written + count > element.size()
                   : element.substr(written, count) != cp932_.substr(at, count))
      throw mismatch();
    written += count;
    at += count;
  }
  AppendFileBytes(copied_from, at);
  return at - next_;
}

// The file offset of the code page 932 character that holds cp932_offset; on_character tells
// whether the offset is that character's first byte. Offsets asked for never go back.
std::size_t ElementPlacer::FileOffsetOf(std::size_t cp932_offset, bool& on_character) {
  on_character = true;
  if (source_.encoding == Encoding::kCp932) return cp932_offset;
  if (cp932_offset >= cp932_.size()) return source_.file.size();
  while (next_char_ <= cp932_offset) {
    char_begin_ = next_char_;
    char_file_ = next_char_file_;
    next_char_ += CharacterLength(cp932_, next_char_, Characters::kCp932);
    next_char_file_ += CharacterLength(source_.file, next_char_file_, Characters::kUtf8);
  }
  on_character = cp932_offset == char_begin_;
  return char_file_;
}

// Appends to the file text the file's bytes for the script's [cp932_begin, cp932_end); drops the
// file text where either end is inside a character.
void ElementPlacer::AppendFileBytes(std::size_t cp932_begin, std::size_t cp932_end) {
  if (!file_text_ || cp932_begin == cp932_end) return;
  bool begins = true, ends = true;
  const std::size_t from = FileOffsetOf(cp932_begin, begins);
  const std::size_t to = FileOffsetOf(cp932_end, ends);
  if (!begins || !ends) {
    file_text_.reset();
    return;
  }
  file_text_->append(source_.file, from, to - from);
}

}  // namespace ssp
