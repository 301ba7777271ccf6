// What the command line of ssparse chose, for every command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_config.h"
#include "check_file.h"
#include "machine_forms.h"
#include "text_encoding.h"

namespace ssp::cli {

// Holds one run's settings and their defaults; Tool keeps a reference, not a copy, so this object
// must outlive it.
struct Options {
  std::string plugin;
  // Compared as exact text: "932" turns on double-byte scanning, and any other value, even "0932",
  // leaves it off.
  std::string codepage = "932";
  // parse
  std::string file;
  // Empty selects the built-in patterns; a named file is decoded with input_encoding, as the
  // script is.
  std::string tags_file, metas_file;
  bool no_leave_escape = false;
  bool escape_invalid_meta = false;
  ssp::EncodingChoice input_encoding = ssp::EncodingChoice::kAuto;
  bool input_encoding_given = false;
  // When empty, parse picks table if standard output is a terminal, else jsonl.
  std::string format;
  // match, getparam, escparam
  std::string subject, pattern, text;
  std::int32_t n = 0;
  // Works both ways: arguments are read as hex, and PrintText writes hex.
  bool hex = false;
  // patterns
  std::string which;
  // check
  std::vector<std::string> paths;
  std::string check_format = "text";
  bool strict = false;
  bool show_source = false;
  bool raw = false;  // show
  std::string color = "auto";
  unsigned jobs = 0;
  std::string config_file;
  bool no_config = false;
  std::vector<ssp::RuleSetting> rules;  // --rule, --warn, --no-warn, in the order given
  bool quiet = false;
  std::optional<std::size_t> max_warnings;
  bool statistics = false;
  std::string explain;
  std::vector<std::string> include, exclude;
  std::string stdin_filename;
  bool fix = false, diff = false;
  std::optional<ssp::ColumnUnit> column_unit;
  std::optional<std::string> dialect;
  ssp::ScriptCodePage script_code_page = ssp::ScriptCodePage::kSameAsFile;
  std::size_t max_per_file = 200;
  // report
  std::string ghost;
  // Only the exact value "json" gives JSON; anything else prints text.
  std::string report_format = "text";
};

}  // namespace ssp::cli
