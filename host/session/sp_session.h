// Drives SP_CMD the way a host script does: one group with the three members, one parser object.
// ssparse, the benchmarks and the tests make their sessions with the module here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "druvo_host.h"
#include "element_kinds.h"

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
druvo_value CallSpCmd(druvo_value group, std::string_view sub, druvo_value c);

// One element of a parse as the group holds it: its bytes (the host's text, valid until the
// group's members change) and the kind its label names.
struct SpElement {
  std::string_view bytes;
  ssp::language::ElementKind kind;
};

// The group's element texts and kind labels read side by side, in order; nothing is copied or
// allocated per element. Valid until the group's members change.
class SpElements {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = SpElement;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const druvo_value* text, const druvo_value* kind) : text_(text), kind_(kind) {}
    SpElement operator*() const {
      return {ssp::druvo::StringView(*text_),
              ssp::language::KindOfLabel(ssp::druvo::StringView(*kind_))};
    }
    Iterator& operator++() {
      ++text_;
      ++kind_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& other) const { return text_ == other.text_; }

   private:
    const druvo_value* text_ = nullptr;
    const druvo_value* kind_ = nullptr;
  };

  // The pairs of texts and labels; where one array is shorter (a script changed the group), the
  // elements end with it.
  SpElements(std::span<const druvo_value> texts, std::span<const druvo_value> kinds)
      : texts_(texts.first(std::min(texts.size(), kinds.size()))), kinds_(kinds.data()) {}

  Iterator begin() const { return {texts_.data(), kinds_}; }
  Iterator end() const { return {texts_.data() + texts_.size(), kinds_ + texts_.size()}; }
  std::size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }

  // How many elements there are of each kind, by kind. Reads the labels alone: reading each
  // text as well slows `ssparse parse --format summary` of a large script (the figure is in
  // bench/README.md).
  std::array<std::size_t, ssp::language::kElementKindCount> KindCounts() const {
    std::array<std::size_t, ssp::language::kElementKindCount> counts{};
    for (std::size_t i = 0; i < texts_.size(); ++i)
      ++counts[static_cast<std::size_t>(
          ssp::language::KindOfLabel(ssp::druvo::StringView(kinds_[i])))];
    return counts;
  }

 private:
  std::span<const druvo_value> texts_;
  const druvo_value* kinds_;
};

class SpSession {
 public:
  // Loads the module, lets it register SP_CMD, and makes a parser object for a new group.
  explicit SpSession(const std::string& plugin_path);
  ~SpSession();
  SpSession(const SpSession&) = delete;
  SpSession& operator=(const SpSession&) = delete;

  const ssp::druvo::Plugin& plugin() const { return plugin_; }

  // The parser object's switches and pattern lists ("leset", "eimset", "tagset", "metaset").
  void SetLeaveEscape(bool on);
  void SetEscapeInvalidMeta(bool on);
  void SetTagPatterns(const std::string& lines);
  void SetMetaPatterns(const std::string& lines);

  // Any subcommand sub with an integer, a text or no argument.
  void SetInt(std::string_view sub, std::int32_t value);
  void SetText(std::string_view sub, const std::string& value);
  std::string GetText(std::string_view sub);
  std::int32_t Match(const std::string& subject, const std::string& pattern);
  std::string GetParam(const std::string& text, std::int32_t n);
  std::string EscapeParam(const std::string& text);

  // "isset" with script, which is handed over (and freed before the parse runs); then the
  // group's elements are there to read.
  void Parse(std::string script);
  // The elements of the last parse, each its bytes and kind; valid until the next call.
  SpElements Elements() const {
    return {ssp::druvo::ArrayView(elements_), ssp::druvo::ArrayView(kinds_)};
  }
  // Empties the group's element texts and kind labels (two empty arrays, as after a parse of
  // nothing), for a host program that has read them: their memory is free for what it does
  // next instead of held until the next parse.
  void ReleaseElements();

 private:
  // One SP_CMD call with argument c (which stays the caller's); the result is the caller's.
  druvo_value Call(std::string_view sub, druvo_value c);

  ssp::druvo::Plugin plugin_;
  druvo_value group_ = 0;
  druvo_value elements_ = 0;
  druvo_value kinds_ = 0;
};

}  // namespace ssp::druvo
