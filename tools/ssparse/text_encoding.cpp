/*
 * Converts text between code page 932 and other encodings, and turns bytes into hex and back. A
 * small converter class, with one body for Windows and one for iconv, offers Run, which consumes
 * input until it ends or a character fails and leaves the view at that character. The strict
 * conversion turns that stopping point into a line and column and throws, while the decoder writes
 * a substitute for one byte and calls Run again. Both depend on Run leaving the unread rest exact.
 */
#include "text_encoding.h"

#include <cerrno>
#include <clocale>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif

namespace ssparse {

#ifdef _WIN32
// Windows has no iconv: the system's code-page conversions, one character at a time, so that a
// character that does not convert is found exactly.
class Cp932Decoder::Iconv {
 public:
  Iconv(const std::string& from, const std::string& to) : from_(CodePage(from)), to_(CodePage(to)) {
    if (!IsValidCodePage(from_) || !IsValidCodePage(to_))
      throw EncodingError("no conversion from " + from + " to " + to);
  }

  int Run(std::string_view& in, std::string& out) {
    while (!in.empty()) {
      // The length is settled before converting, so a failure leaves in at the first byte of the
      // character. The results follow iconv's: EILSEQ for an invalid character, EINVAL for one cut
      // off by the end of the text.
      const std::size_t len = CharLength(in);
      if (len == 0) return EILSEQ;
      if (len > in.size()) return EINVAL;
      // Two units are enough for one character: a code point above U+FFFF, four bytes in UTF-8,
      // becomes a surrogate pair.
      wchar_t wide[2];
      const int n = MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, in.data(),
                                        static_cast<int>(len), wide, 2);
      if (n == 0) return EILSEQ;
      char bytes[8];
      BOOL defaulted = FALSE;
      // Without WC_NO_BEST_FIT_CHARS, Windows would quietly put in a look-alike character; with
      // it, the loss shows up in defaulted. For UTF-8 output the call accepts neither that flag
      // nor the defaulted pointer, hence the two conditions.
      const int m =
          WideCharToMultiByte(to_, to_ == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, n, bytes,
                              sizeof bytes, nullptr, to_ == CP_UTF8 ? nullptr : &defaulted);
      if (m == 0 || defaulted) return EILSEQ;
      out.append(bytes, static_cast<std::size_t>(m));
      in.remove_prefix(len);
    }
    return 0;
  }

 private:
  static UINT CodePage(const std::string& name) {
    if (name == kUtf8) return CP_UTF8;
    // "CP932" gives 932. A UTF-8 console, named "CP65001" by TerminalEncoding, gives 65001, which
    // is CP_UTF8.
    if (name.rfind("CP", 0) == 0) return static_cast<UINT>(std::stoul(name.substr(2)));
    throw EncodingError("unknown encoding " + name);
  }

  // Bytes of the character at the start of in; 0 for a byte that begins none.
  std::size_t CharLength(std::string_view in) const {
    const auto b = static_cast<unsigned char>(in[0]);
    if (from_ != CP_UTF8) return IsDBCSLeadByteEx(from_, b) ? 2 : 1;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
  }

  UINT from_, to_;
};
#else
// Owns one iconv descriptor, closed in the destructor. Copying is deleted because two owners would
// close it twice.
class Cp932Decoder::Iconv {
 public:
  Iconv(const std::string& from, const std::string& to)
      : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw EncodingError("no conversion from " + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much of in as it can, appending to out; returns 0 or the errno that stopped it.
  int Run(std::string_view& in, std::string& out) {
    char buffer[4096];
    while (!in.empty()) {
      // iconv takes a non-const pointer but does not write to the input.
      char* src = const_cast<char*>(in.data());
      std::size_t src_left = in.size();
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      // errno is saved at once, before append can run an allocation that might change it.
      const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // Done before the error check, so that after a failure in begins at the character that
      // stopped the conversion.
      in.remove_prefix(in.size() - src_left);
      // E2BIG just means that the buffer is full; its contents are already in out, so the loop
      // goes on with the rest.
      if (error != 0 && error != E2BIG) return error;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};
#endif

namespace {

using Iconv = Cp932Decoder::Iconv;

// 0x83 begins a double-byte character, while 0xB1, a half-width katakana, stands alone.
bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes of the character at i: a UTF-8 lead byte and its continuation bytes, a code page 932
// lead byte and the byte after it, or one byte.
std::size_t CharacterLength(std::string_view text, std::size_t i, Characters characters) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (characters == Characters::kCp932 && IsCp932LeadByte(b)) n = 2;
  if (characters == Characters::kUtf8)
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Line and column of offset in a source text of the encoding from.
std::string Where(std::string_view text, std::size_t offset, const std::string& from) {
  const TextPosition at =
      PositionOf(text, offset, from == kCp932 ? Characters::kCp932 : Characters::kUtf8);
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

}  // namespace

TextPosition PositionOf(std::string_view text, std::size_t offset, Characters characters) {
  TextPosition at{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size();) {
    if (text[i] == '\r' || text[i] == '\n') {
      i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? std::size_t{2}
                                                                         : std::size_t{1};
      ++at.line;
      at.column = 1;
      continue;
    }
    i += CharacterLength(text, i, characters);
    ++at.column;
  }
  return at;
}

std::string TerminalEncoding() {
#ifdef _WIN32
  // GetConsoleOutputCP returns 0 when there is no console; the system's ANSI code page is used
  // then.
  const UINT console = GetConsoleOutputCP();
  return "CP" + std::to_string(console != 0 ? console : GetACP());
#else
  // Until setlocale is called the program runs in the C locale, and nl_langinfo would report that
  // one instead of the user's.
  std::setlocale(LC_CTYPE, "");
  std::string codeset = nl_langinfo(CODESET);
  // The C locale reports ASCII; show what it cannot as escapes instead of failing.
  return codeset.empty() ? "ANSI_X3.4-1968" : codeset;
#endif
}

std::string ConvertStrict(std::string_view bytes, const std::string& from, const std::string& to) {
  Iconv cd(from, to);
  std::string out;
  std::string_view rest = bytes;
  const int error = cd.Run(rest, out);
  if (error != 0) {
    // Run has removed what it converted, so the difference is the failing character's offset: 10
    // bytes with 4 left means offset 6.
    const std::size_t offset = bytes.size() - rest.size();
    throw EncodingError(Where(bytes, offset, from) + ": " +
                        (error == EINVAL
                             ? "incomplete character at the end of the text"
                             : "character that has no " + to + " form or is not valid " + from));
  }
  return out;
}

Cp932Decoder::Cp932Decoder(const std::string& to, Invalid invalid, bool escape_controls)
    : cd_(std::make_unique<Iconv>(kCp932, to)),
      invalid_(invalid),
      escape_controls_(escape_controls) {}

// Defined here because the header only declares Iconv, and unique_ptr needs the complete type to
// delete it.
Cp932Decoder::~Cp932Decoder() = default;

std::string Cp932Decoder::operator()(std::string_view cp932) {
  std::string out;
  // A double-byte character usually takes three bytes in UTF-8, hence room for half as much again.
  out.reserve(cp932.size() + cp932.size() / 2);
  auto escape = [&out](unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
  };
  while (!cp932.empty()) {
    // Convert up to the next control byte (when those are escaped), then deal with what stopped.
    std::size_t run = cp932.size();
    // Cutting at a control byte cannot split a valid character, since second bytes in code page
    // 932 start at 0x40 and leave out 0x7F. "A", line feed, "B" becomes A\x0aB.
    if (escape_controls_)
      for (std::size_t i = 0; i < cp932.size(); ++i)
        if (static_cast<unsigned char>(cp932[i]) < 0x20 || cp932[i] == 0x7f) {
          run = i;
          break;
        }
    std::string_view part = cp932.substr(0, run);
    while (!part.empty() && cd_->Run(part, out) != 0) {
      // Skip the one byte that did not convert and go on after it.
      if (invalid_ == Invalid::kReplacementChar)
        out += "\xEF\xBF\xBD";
      else
        escape(static_cast<unsigned char>(part[0]));
      // Dropping a single byte lets the next one begin a character of its own, and guarantees that
      // the loop ends.
      part.remove_prefix(1);
    }
    cp932.remove_prefix(run);
    // Anything left after the run starts with the control byte that ended it.
    if (!cp932.empty()) {
      escape(static_cast<unsigned char>(cp932[0]));
      cp932.remove_prefix(1);
    }
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // Through unsigned char, because a negative char would give a negative index into the digits.
    // 0x8A gives "8a".
    const auto c = static_cast<unsigned char>(byte);
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Takes bare digit pairs in either case, without spaces or prefix: "82a0" gives the bytes 0x82
// 0xA0, and an empty text gives an empty result.
std::string FromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Checked first, so that hex[i + 1] below stays inside the text.
  if (hex.size() % 2 != 0) throw std::invalid_argument("hex text of odd length");
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0)
      throw std::invalid_argument("not a hex digit in '" + std::string(hex) + "'");
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace ssparse
