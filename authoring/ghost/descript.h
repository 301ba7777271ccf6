// A descript.txt (of a ghost, a shell or a balloon): one "key,value" setting a line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ssp::ghost {

// One setting: its key (blanks around it dropped) and the rest of its line after the first
// comma (blanks around it dropped, further commas kept), with the line it stands on (from 1).
struct Setting {
  std::string key;
  std::string value;
  std::size_t line = 0;
};

// The settings of a descript.txt, in file order.
class Descript {
 public:
  // Reads bytes: a UTF-8 byte order mark is skipped, lines end at LF (a CR before it dropped),
  // a line that is blank, has no comma, or begins with "//" is no setting. Each line is read once.
  static Descript Read(std::string_view bytes);

  // The value of the first setting with key (matched without case for ASCII letters); none when
  // there is none.
  std::optional<std::string_view> Value(std::string_view key) const;

  // Every setting, in file order.
  const std::vector<Setting>& Settings() const { return settings_; }

 private:
  std::vector<Setting> settings_;
};

// The first comma-separated field of value, blanks around it dropped ("yaya.dll" of
// "yaya.dll, x").
std::string_view FirstField(std::string_view value);

// The SHIORI file that a ghost's descript.txt names (its "shiori" line's first field, a "//"
// comment after it dropped), as written; none when it names none.
std::optional<std::string_view> ShioriOf(const Descript& descript);

}  // namespace ssp::ghost
