/*
 * Keeps the component tree consistent from both ends: construction enters a component in its
 * owner's list, and destruction takes it out. The line list raises its version with each change,
 * and the resource-string functions return copies that the caller may alter.
 */
#include "classes.h"

#include <algorithm>

#include "lines.h"

namespace ssp::classlib {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

// Owned components are deleted here, so one that outlives its owner's lifetime must have come from
// new.
TComponent::~TComponent() {
  // Each owned component removes itself from components_ while being destroyed.
  while (!components_.empty()) delete components_.back();
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}

void TLineList::Add(std::string line) {
  lines_.push_back(std::move(line));
  ++version_;
}

void TLineList::Clear() {
  lines_.clear();
  ++version_;
}

void TLineList::Assign(const TLineList& other) {
  // Assigning a list to itself leaves the version alone, so cached views stay valid.
  if (&other == this) return;
  lines_ = other.lines_;
  ++version_;
}

void TLineList::SetText(std::string_view text) {
  // The old lines go first, so text must not point into them.
  lines_.clear();
  ++version_;
  ssp::language::ForEachLine(text.substr(0, text.find('\0')),
                             [this](std::string_view line, size_t) { lines_.emplace_back(line); });
}

std::string TLineList::Text() const {
  size_t size = 0;
  // Two more bytes a line for CR LF: "a" and "bc" reserve 7.
  for (const auto& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string LoadResString(const TResourceString& res) { return res.Text; }

std::string FormatResString(const TResourceString& res, long long value) {
  std::string text = res.Text;
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

}  // namespace ssp::classlib
