// A small class library: the component base, the line list, the exception with a message, and
// resource strings. It offers just what the parser engine and the plug-in layer build on.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace ssp::classlib {

// Root of the class hierarchy; an event handler receives its sender as a TObject.
class TObject {
 public:
  virtual ~TObject() = default;
};

// A component: has an optional owner, a Name and a Tag. An owner destroys the components it owns
// when it is destroyed itself; a component destroyed first leaves its owner's list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }

  std::string Name;
  std::intptr_t Tag = 0;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// An ordered list of byte-string lines, kept as given (unsorted, duplicates and empty lines too).
// Version() changes on every modification, so readers can tell when a cached view is stale.
class TLineList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

  void Add(std::string line);
  void Clear();
  // Replaces the lines with those of other (a copy; other stays with its caller).
  void Assign(const TLineList& other);

  // Empties the list, then cuts text up to its first zero byte at CR, LF or CR LF; a break at the
  // very end adds no empty last line.
  void SetText(std::string_view text);
  // Every line followed by CR LF, the last one too; an empty list gives the empty text.
  std::string Text() const;

  std::uint64_t Version() const { return version_; }

 private:
  std::vector<std::string> lines_;
  std::uint64_t version_ = 0;
};

// The general error: an exception that carries a message text (bytes in the ANSI code page).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// An entry of a program's table of resource strings.
struct TResourceString {
  int Id;
  const char* Text;
};

// The text of a resource string.
std::string LoadResString(const TResourceString& res);

// The resource string with its one decimal placeholder ("%d") replaced by value.
std::string FormatResString(const TResourceString& res, long long value);

}  // namespace ssp::classlib
