// What the checker finds in a ghost's shells: faults of the surfaces*.txt files themselves, and
// the surfaces, animations, dress-up parts and shells that a script asks for and no shell has.
// The baseware meets both silently (it shows a default surface and goes on), so only a checker
// tells the author.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "file_tree.h"
#include "script_source.h"
#include "shell.h"

namespace ssp {

// The findings of one definition file of a shell, with offsets into its bytes (as source holds
// them), in file order.
struct ShellFileFindings {
  std::string path;  // in the tree
  SourceText source;
  std::vector<Finding> findings;
};

// The findings of every definition file of shell: blocks never closed or opened on their name
// line, pictures that the shell does not hold (found as the baseware finds files, without case),
// animations and surfaces named but not defined, old and new animation forms mixed, unknown
// interval and method words, and surfaces that a later block defines again. One entry per file
// of shell.files, in their order.
std::vector<ShellFileFindings> CheckShellDefinitions(ghost::Lookup& files,
                                                     const ghost::ShellModel& shell);

// A ghost's shells with what a script's tags look up in each (animation IDs, surface names,
// aliases by character), gathered once: checking a script against it then costs a search per
// tag, whatever the number of blocks. Safe to share between threads.
class ShellUse {
 public:
  explicit ShellUse(std::vector<ghost::ShellModel> shells);
  ~ShellUse();
  ShellUse(ShellUse&&) noexcept;
  ShellUse& operator=(ShellUse&&) noexcept;

  const std::vector<ghost::ShellModel>& Shells() const { return shells_; }

  // What a tag looks up in one shell (defined in shell_check.cpp).
  struct Index;
  const Index& IndexOf(std::size_t shell) const { return *index_[shell]; }

 private:
  std::vector<ghost::ShellModel> shells_;
  std::vector<std::unique_ptr<Index>> index_;
};

// The findings of one script against the ghost's shells: \s[N], \sN and \s[alias] that a shell
// does not define for the character speaking (\0, \h, \1, \u, \p[N]); \i[N] and \![anim,...,N]
// with an animation no surface of a shell has; \![bind,category,part,...] that no bind group of
// the character names; \![change,shell,NAME] naming no shell. Where only some shells lack it, the
// message names them. Parameters computed at run time (a placeholder, a "%") are not judged.
// Nothing is found when there is no shell. In file order, placed in characters. A tag that
// finds nothing costs its lookups only: elements are placed in the file only up to the last one
// with a finding.
std::vector<Finding> CheckSurfaceUse(const SourceText& source, const ScriptElements& elements,
                                     ScanSwitches switches, const ShellUse& shells);
std::vector<Finding> CheckSurfaceUse(const SourceText& source, const std::vector<Element>& elements,
                                     ScanSwitches switches, const ShellUse& shells);
// The same against shells gathered for this script alone.
std::vector<Finding> CheckSurfaceUse(const SourceText& source, const ScriptElements& elements,
                                     ScanSwitches switches,
                                     const std::vector<ghost::ShellModel>& shells);

// The character that speaks after tag, speaker before it: 0 after \0 and \h, 1 after \1 and \u,
// N after \p[N] and \pN; speaker after any other tag.
std::size_t SpeakerAfter(std::string_view tag, std::size_t speaker);

// The surface that a \s tag names as written ("5" of \s[5] and \s5, an alias); none for another
// tag.
std::optional<std::string_view> SurfaceOfTag(std::string_view tag);

}  // namespace ssp
