// What every command of ssparse shares: the exit statuses and the two failures that end a run,
// writing to the standard streams in the terminal's encoding, and reading scripts.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script_source.h"
#include "text_encoding.h"

namespace ssp::cli {

inline constexpr int kExitPluginRaised = 1;
inline constexpr int kExitUsage = 2;

// A failure that ends the run with exit status 2 (bad usage, unreadable file, bad input text).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plug-in's error, with the tool's own words around it (already in the terminal's
// encoding); exit status 1.
class PluginFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes bytes to standard output; the first failure is kept for FinishOutput.
void WriteStdout(std::string_view bytes);
void WriteStderr(std::string_view bytes);

// utf8 in the terminal's encoding; every non-ASCII byte as "?" where it has no form there.
std::string ToTerminalLenient(std::string_view utf8, const std::string& terminal);

// A message of the tool's (UTF-8), each line after "ssparse: ", in the terminal's encoding.
void PrintMessage(std::string_view utf8, const std::string& terminal);

// rc, unless what was printed could not all be written: then exit status 2 with the system's
// message, so that a full disk or a closed pipe is not reported as success.
int FinishOutput(int rc);

// The columns of the terminal on standard output; else COLUMNS, else 120.
std::size_t TerminalWidth();

// Color for "auto" (on a terminal, unless NO_COLOR is set and not empty), "always" or "never".
bool ColorWanted(const std::string& choice, bool terminal);

// A file, or standard input for "" and "-"; what stops the read is a UsageError.
std::string ReadFile(const std::string& path);

// How a script named on the command line is named in messages.
std::string DisplayName(const std::string& name);

// The host's texts end at a zero byte, so the plug-in would see only the script before one.
void RefuseZeroByte(const ssp::SourceText& source, const std::string& name);

// The code page 932 text of source, taken out of it.
std::string TakeCp932(ssp::SourceText& source);

// A file or standard input in its encoding; a character that cannot be converted is a
// UsageError naming each.
ssp::SourceText ReadSource(const std::string& name, ssp::EncodingChoice choice);

}  // namespace ssp::cli
