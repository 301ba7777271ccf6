#include "path_globs.h"

#include <cstddef>
#include <vector>

namespace ssp {

namespace {

// The set "[...]" at glob[i] (i at "["): whether c is in it; end gets the index after "]".
// A "[" without a closing "]" is no set: returns false with end == i.
bool InSet(std::string_view glob, std::size_t i, char c, std::size_t& end) {
  std::size_t j = i + 1;
  const bool negated = j < glob.size() && (glob[j] == '!' || glob[j] == '^');
  if (negated) ++j;
  bool found = false;
  // A "]" right after the opening (or after "!") is a member, as in the shells.
  for (bool first = true; j < glob.size() && (first || glob[j] != ']'); first = false) {
    if (j + 2 < glob.size() && glob[j + 1] == '-' && glob[j + 2] != ']') {
      found |= glob[j] <= c && c <= glob[j + 2];
      j += 3;
    } else {
      found |= glob[j] == c;
      ++j;
    }
  }
  if (j >= glob.size()) {
    end = i;
    return false;
  }
  end = j + 1;
  return found != negated && c != '/';
}

// One folder name (or file name) against one glob part without "/".
bool PartMatches(std::string_view glob, std::string_view name) {
  // The classic two-pointer walk with one back-track point for the last "*": linear in
  // practice, at worst glob length times name length.
  std::size_t g = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (g < glob.size()) {
      const char p = glob[g];
      std::size_t set_end = g;
      if (p == '*') {
        star = g++;
        star_n = n;
        continue;
      }
      if (p == '?' || (p != '[' && p == name[n])) {
        ++g;
        ++n;
        continue;
      }
      if (p == '[') {
        if (InSet(glob, g, name[n], set_end)) {
          g = set_end;
          ++n;
          continue;
        }
        if (set_end == g && name[n] == '[') {  // no set: "[" matches itself
          ++g;
          ++n;
          continue;
        }
      }
    }
    if (star == std::string_view::npos) return false;
    g = star + 1;
    n = ++star_n;
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t slash = text.find('/', begin);
    parts.push_back(text.substr(begin, slash - begin));
    if (slash == std::string_view::npos) return parts;
    begin = slash + 1;
  }
}

// glob parts [g, end) against path parts [p, end): "**" takes any number of path parts.
bool PartsMatch(const std::vector<std::string_view>& glob, std::size_t g,
                const std::vector<std::string_view>& path, std::size_t p) {
  for (; g < glob.size(); ++g, ++p) {
    if (glob[g] == "**") {
      // The rest after "**" against every tail of the path, the empty one too.
      for (std::size_t q = p; q <= path.size(); ++q)
        if (PartsMatch(glob, g + 1, path, q)) return true;
      return false;
    }
    if (p >= path.size() || !PartMatches(glob[g], path[p])) return false;
  }
  return p == path.size();
}

}  // namespace

bool GlobMatches(std::string_view glob, std::string_view path) {
  return PartsMatch(Split(glob), 0, Split(path), 0);
}

bool GlobChooses(std::string_view glob, std::string_view path) {
  if (glob.starts_with("./")) glob.remove_prefix(2);
  while (glob.size() > 1 && glob.back() == '/') glob.remove_suffix(1);  // "old/" names a folder
  const std::vector<std::string_view> path_parts = Split(path);
  if (glob.find('/') == std::string_view::npos) {
    for (const std::string_view part : path_parts)
      if (PartMatches(glob, part)) return true;
    return false;
  }
  if (glob.starts_with('/')) glob.remove_prefix(1);  // anchored at the walked folder anyway
  const std::vector<std::string_view> glob_parts = Split(glob);
  std::vector<std::string_view> leading;
  for (const std::string_view part : path_parts) {
    leading.push_back(part);
    if (PartsMatch(glob_parts, 0, leading, 0)) return true;
  }
  return false;
}

}  // namespace ssp
