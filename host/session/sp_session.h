// Drives SP_CMD the way a host script does: one group with the three members, one parser object.
// ssparse, the benchmarks and the tests make their sessions with the module here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "druvo_host.h"

namespace ssp::druvo {

// A script's group as SP_CMD reads it: the three members, and in the object member the parser
// object that "create" made.
struct SpGroup {
  druvo_value group = 0;
  druvo_value object = 0;
  druvo_value elements = 0;
  druvo_value kinds = 0;
};

// Makes a new group with the three members and a parser object of the loaded module in it; the
// group is the caller's to release. Raises ScriptError when SP_CMD is not registered.
SpGroup NewSpGroup();

// One SP_CMD call on group with subcommand sub and argument c (which stays the caller's); the
// result is the caller's.
druvo_value CallSpCmd(druvo_value group, const std::string& sub, druvo_value c);

class SpSession {
 public:
  // Loads the module, lets it register SP_CMD, and makes a parser object for a new group.
  explicit SpSession(const std::string& plugin_path);
  ~SpSession();
  SpSession(const SpSession&) = delete;
  SpSession& operator=(const SpSession&) = delete;

  const ssp::druvo::Plugin& plugin() const { return plugin_; }

  void SetInt(const std::string& sub, std::int32_t value);
  void SetText(const std::string& sub, const std::string& value);
  std::string GetText(const std::string& sub);
  std::int32_t Match(const std::string& subject, const std::string& pattern);
  std::string GetParam(const std::string& text, std::int32_t n);
  std::string EscapeParam(const std::string& text);

  // "isset" with script, which is handed over (and freed before the parse runs); then the
  // group's element texts and kind labels are there to read.
  void Parse(std::string script);
  // Valid until the next call.
  std::span<const druvo_value> ElementValues() const { return ssp::druvo::ArrayView(elements_); }
  std::span<const druvo_value> KindValues() const { return ssp::druvo::ArrayView(kinds_); }
  // Empties the group's element texts and kind labels (two empty arrays, as after a parse of
  // nothing), for a host program that has read them: their memory is free for what it does
  // next instead of held until the next parse.
  void ReleaseElements();

 private:
  // One SP_CMD call with argument c (which stays the caller's); the result is the caller's.
  druvo_value Call(const std::string& sub, druvo_value c);

  ssp::druvo::Plugin plugin_;
  druvo_value group_ = 0;
  druvo_value elements_ = 0;
  druvo_value kinds_ = 0;
};

}  // namespace ssp::druvo
