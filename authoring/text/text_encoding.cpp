#include "text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>

#include "cp932.h"
#include "json_escape.h"
#include "text_position.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif

namespace ssp {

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
      const std::size_t len = CharLength(in);
      if (len == 0) return EILSEQ;
      if (len > in.size()) return EINVAL;
      wchar_t wide[2];
      const int n = MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, in.data(),
                                        static_cast<int>(len), wide, 2);
      if (n == 0) return EILSEQ;
      char bytes[8];
      BOOL defaulted = FALSE;
      const int m =
          WideCharToMultiByte(to_, to_ == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, n, bytes,
                              sizeof bytes, nullptr, to_ == CP_UTF8 ? nullptr : &defaulted);
      if (m == 0 || defaulted) {
        const char* jis = to_ == 932 && n == 1 ? JisFormOf(wide[0]) : nullptr;
        if (jis == nullptr) return EILSEQ;
        out.append(jis, 2);
        in.remove_prefix(len);
        continue;
      }
      out.append(bytes, static_cast<std::size_t>(m));
      in.remove_prefix(len);
    }
    return 0;
  }

 private:
  static UINT CodePage(const std::string& name) {
    if (name == kUtf8) return CP_UTF8;
    if (name.rfind("CP", 0) == 0) return static_cast<UINT>(std::stoul(name.substr(2)));
    throw EncodingError("unknown encoding " + name);
  }

  // The code page 932 bytes of the characters that JIS tables map where Windows has a
  // full-width form (〜 for ～, − for －, …), as the converter on Linux takes them too.
  static const char* JisFormOf(wchar_t c) {
    switch (c) {
      case 0x301C:
        return "\x81\x60";  // WAVE DASH
      case 0x2016:
        return "\x81\x61";  // DOUBLE VERTICAL LINE
      case 0x2212:
        return "\x81\x7C";  // MINUS SIGN
      case 0x00A2:
        return "\x81\x91";  // CENT SIGN
      case 0x00A3:
        return "\x81\x92";  // POUND SIGN
      case 0x00AC:
        return "\x81\xCA";  // NOT SIGN
      case 0x2014:
        return "\x81\x5C";  // EM DASH
      default:
        return nullptr;
    }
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
      char* src = const_cast<char*>(in.data());
      std::size_t src_left = in.size();
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      in.remove_prefix(in.size() - src_left);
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

}  // namespace

namespace {

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// Why a code point that code page 932 would write as an ASCII byte is refused, with what to write.
std::optional<std::string> AsciiLookalike(char32_t code) {
  if (code == 0xA5)
    return "U+00A5 YEN SIGN would become a backslash (a tag) in code page 932; write \xEF\xBF\xA5 "
           "(U+FFE5) for the sign, or \\\\ for a backslash";
  if (code == 0x203E)
    return "U+203E OVERLINE would become a tilde in code page 932; write \xEF\xBF\xA3 (U+FFE3) "
           "for the line, or ~ for a tilde";
  return std::nullopt;
}

// Line and column of offset in a source text of the encoding from.
std::string Where(std::string_view text, std::size_t offset, const std::string& from) {
  const TextPosition at =
      PositionOf(text, offset, from == kCp932 ? Characters::kCp932 : Characters::kUtf8);
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

}  // namespace

std::optional<EncodingChoice> EncodingChoiceNamed(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (folded == "auto") return EncodingChoice::kAuto;
  if (folded == "utf-8" || folded == "utf8") return EncodingChoice::kUtf8;
  for (const char* cp932 : {"cp932", "ms932", "windows-31j", "sjis", "shift_jis", "shift-jis"})
    if (folded == cp932) return EncodingChoice::kCp932;
  return std::nullopt;
}

Encoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return Encoding::kUtf8;
  // Non-ASCII bytes in valid UTF-8 sequences, and those in none. Code page 932 text seldom
  // forms a valid sequence (most of its lead bytes are UTF-8 continuation bytes), while UTF-8
  // with a stray byte or two is still UTF-8, with encoding errors there.
  std::size_t in_sequences = 0, stray = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t n = Utf8SequenceLength(bytes, i, code);
    if (n == 0) {
      ++stray;
      ++i;
    } else {
      in_sequences += n;
      i += n;
    }
  }
  return in_sequences != 0 && stray * 2 <= in_sequences ? Encoding::kUtf8 : Encoding::kCp932;
}

std::string Utf8ToCp932(std::string_view utf8, std::vector<EncodingProblem>& problems) {
  // A character takes no more bytes in code page 932 than in UTF-8, but for a byte that is no
  // UTF-8, whose placeholder takes two: the text is sized for the rest of the input as it goes
  // and cut to what was written, so that a character costs no call that appends (most of the
  // time a short script took to convert, bench/npm/README.md).
  std::string out(utf8.size(), '\0');
  std::size_t written = 0;
  auto put = [&out, &written](std::string_view bytes) {
    for (const char c : bytes) out[written++] = c;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out[written++] = static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t n = Utf8SequenceLength(utf8, i, code);
    if (n == 0) {
      char what[64];
      std::snprintf(what, sizeof what, "the byte 0x%02X is not valid UTF-8",
                    static_cast<unsigned>(b));
      problems.push_back({i, 1, EncodingProblem::Kind::kInvalid, what});
      out.resize(out.size() + 1);
      put(kCp932Placeholder);
      ++i;
      continue;
    }
    std::optional<std::string> why = AsciiLookalike(code);
    const int cp932 = why ? -1 : ssp::cp932::FromUnicode(code);
    if (cp932 < 0) {
      problems.push_back(
          {i, n, EncodingProblem::Kind::kNoCp932Form,
           why ? std::move(*why) : CodePointName(code) + " has no code page 932 form"});
      put(kCp932Placeholder);
    } else {
      if (cp932 > 0xFF) out[written++] = static_cast<char>(cp932 >> 8);
      out[written++] = static_cast<char>(cp932 & 0xFF);
    }
    i += n;
  }
  out.resize(written);
  return out;
}

std::string TerminalEncoding() {
#ifdef _WIN32
  const UINT console = GetConsoleOutputCP();
  return "CP" + std::to_string(console != 0 ? console : GetACP());
#else
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  // The C and POSIX locales report ASCII; as current tools do, they mean UTF-8 output.
  return codeset.empty() || codeset == "ANSI_X3.4-1968" ? kUtf8 : codeset;
#endif
}

std::string ConvertStrict(std::string_view bytes, const std::string& from, const std::string& to) {
  Iconv cd(from, to);
  std::string out;
  std::string_view rest = bytes;
  const int error = cd.Run(rest, out);
  if (error != 0) {
    const std::size_t offset = bytes.size() - rest.size();
    throw EncodingError(Where(bytes, offset, from) + ": " +
                        (error == EINVAL
                             ? "incomplete character at the end of the text"
                             : "character that has no " + to + " form or is not valid " + from));
  }
  return out;
}

namespace {

// The UTF-8 form of every code page 932 character, by its code (the byte, or lead * 256 + trail),
// so that decoding an element is a lookup.
class Cp932ToUtf8Table {
 public:
  static const Cp932ToUtf8Table& Get() {
    static const Cp932ToUtf8Table table;
    return table;
  }

  // The UTF-8 of the character with code; empty when it has none.
  std::string_view operator[](std::size_t code) const {
    const Entry& e = entries_[code];
    return {e.bytes, e.length};
  }

 private:
  struct Entry {
    char bytes[3];  // code page 932 characters are all in the Basic Multilingual Plane
    std::uint8_t length;
  };

  Cp932ToUtf8Table() : entries_(65536) {
    for (unsigned b = 0; b < 256; ++b) {
      if (IsCp932LeadByte(static_cast<unsigned char>(b))) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) Fill(b * 256 + trail);
      } else {
        Fill(b);
      }
    }
  }

  void Fill(unsigned code) {
    const char16_t u = ssp::cp932::ToUnicode(code);
    if (u == 0 && code != 0) return;
    Entry& e = entries_[code];
    if (u < 0x80) {
      e.bytes[0] = static_cast<char>(u);
      e.length = 1;
    } else if (u < 0x800) {
      e.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
      e.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
      e.length = 2;
    } else {
      e.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
      e.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      e.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
      e.length = 3;
    }
  }

  std::vector<Entry> entries_;
};

}  // namespace

namespace {

std::string ByteName(unsigned char b) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(b));
  return name;
}

// How an ASCII byte taken as the second byte of a character is named in a message.
std::string AsciiByteName(unsigned char b) {
  switch (b) {
    case '\\':
      return "the backslash";
    case '\n':
    case '\r':
      return "the line end";
    case '\t':
      return "the tab";
    default:
      if (b < 0x20 || b == 0x7F) return "the control byte " + ByteName(b);
      return std::string("the \"") + static_cast<char>(b) + "\"";
  }
}

}  // namespace

std::vector<EncodingProblem> Cp932Problems(std::string_view cp932, std::size_t begin) {
  const Cp932ToUtf8Table& table = Cp932ToUtf8Table::Get();
  std::vector<EncodingProblem> problems;
  auto report = [&](std::size_t at, std::size_t length, std::string reason) {
    problems.push_back({at, length, EncodingProblem::Kind::kInvalid, std::move(reason)});
  };
  for (std::size_t i = begin; i < cp932.size();) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (!IsCp932LeadByte(b)) {
      if (table[b].empty())
        report(i, 1, "the byte " + ByteName(b) + " is no code page 932 character");
      ++i;
      continue;
    }
    if (i + 1 == cp932.size()) {
      report(i, 1,
             "the byte " + ByteName(b) +
                 " begins a double-byte character, but the file ends before its second byte");
      break;
    }
    const auto trail = static_cast<unsigned char>(cp932[i + 1]);
    if (table[b * 256u + trail].empty()) {
      // A byte below the trail range, or one that the scan would otherwise take for markup.
      const bool swallows = trail < 0x40 || trail == '\\' || trail == '[' || trail == ']';
      if (swallows)
        report(i, 2,
               "the byte " + ByteName(b) + " begins a double-byte character, so " +
                   AsciiByteName(trail) +
                   " after it is taken as its second byte; remove the byte or write a "
                   "character there");
      else
        report(
            i, 2,
            "the bytes " + ByteName(b) + " " + ByteName(trail) + " are no code page 932 character");
    }
    i += 2;
  }
  return problems;
}

char32_t Cp932CodePoint(std::string_view character) {
  if (character.empty()) return 0;
  const auto b = static_cast<unsigned char>(character[0]);
  if (b < 0x80) return b;
  const std::string_view utf8 =
      character.size() == 2
          ? Cp932ToUtf8Table::Get()[b * 256u + static_cast<unsigned char>(character[1])]
          : Cp932ToUtf8Table::Get()[b];
  char32_t code = 0;
  return utf8.empty() || Utf8SequenceLength(utf8, 0, code) == 0 ? 0 : code;
}

void AppendMarked(std::string& out, std::string_view bytes, Encoding from, bool reverse) {
  const Cp932ToUtf8Table& table = Cp932ToUtf8Table::Get();
  auto mark = [&](unsigned char b) {
    char text[16];
    std::snprintf(text, sizeof text, reverse ? "\x1b[7m<%02X>\x1b[27m" : "<%02X>",
                  static_cast<unsigned>(b));
    out += text;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (from == Encoding::kUtf8) {
      char32_t code = 0;
      const std::size_t n = Utf8SequenceLength(bytes, i, code);
      if (n == 0) {
        mark(b);
        ++i;
      } else {
        out.append(bytes, i, n);
        i += n;
      }
      continue;
    }
    const std::size_t n = Cp932CharLength(bytes, i);
    const std::string_view utf8 =
        n == 2 ? table[b * 256u + static_cast<unsigned char>(bytes[i + 1])] : table[b];
    if (!utf8.empty()) {
      out += utf8;
    } else {
      for (std::size_t k = 0; k < n; ++k) mark(static_cast<unsigned char>(bytes[i + k]));
    }
    i += n;
  }
}

Cp932Decoder::Cp932Decoder(const std::string& to, Invalid invalid, bool escape_controls)
    : cd_(to == kUtf8 ? nullptr : std::make_unique<Iconv>(kCp932, to)),
      invalid_(invalid),
      escape_controls_(escape_controls) {}

Cp932Decoder::~Cp932Decoder() = default;

std::string Cp932Decoder::operator()(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() + cp932.size() / 2);
  AppendTo(out, cp932);
  return out;
}

void Cp932Decoder::AppendTo(std::string& out, std::string_view cp932) {
  if (!cd_) return AppendFromTable(out, cp932);
  auto escape = [&out](unsigned char byte) { AppendHexEscape(out, byte); };
  while (!cp932.empty()) {
    // Convert up to the next control byte (when those are escaped), then deal with what stopped.
    std::size_t run = cp932.size();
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
      part.remove_prefix(1);
    }
    cp932.remove_prefix(run);
    if (!cp932.empty()) {
      escape(static_cast<unsigned char>(cp932[0]));
      cp932.remove_prefix(1);
    }
  }
}

void Cp932Decoder::AppendFromTable(std::string& out, std::string_view cp932) const {
  const Cp932ToUtf8Table& table = Cp932ToUtf8Table::Get();
  auto stays = [this](unsigned char b) {
    return b < 0x80 && ((b >= 0x20 && b != 0x7f) || !escape_controls_);
  };
  for (std::size_t i = 0; i < cp932.size();) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    if (stays(b)) {
      // A run of ASCII that stays as it is goes out at once.
      std::size_t end = i + 1;
      while (end < cp932.size() && stays(static_cast<unsigned char>(cp932[end]))) ++end;
      out.append(cp932, i, end - i);
      i = end;
      continue;
    }
    std::string_view utf8;
    const std::size_t length = Cp932CharLength(cp932, i);
    if (length == 2) {
      utf8 = table[b * 256u + static_cast<unsigned char>(cp932[i + 1])];
    } else if (b >= 0x80) {
      utf8 = table[b];
    }
    if (utf8.empty()) {
      // A control byte when they are escaped, or a byte that begins no character: on its own.
      if (b >= 0x80 && invalid_ == Invalid::kReplacementChar)
        out += "\xEF\xBF\xBD";
      else
        AppendHexEscape(out, b);
      ++i;
      continue;
    }
    out += utf8;
    i += length;
  }
}

}  // namespace ssp
