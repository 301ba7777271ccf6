// What a ghost is made of and what its scripts use, for a person who reads it: its SHIORI and
// dialect, its dictionaries, its shells and their surfaces, the surfaces each character is shown
// in, the events the dictionaries define and those the scripts raise, and the tags and commands
// the scripts use with their counts. Built from the ghost model and the dialect's one read of its
// dictionaries; the front ends only print it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check_file.h"
#include "file_tree.h"

namespace ssp {

// A place in one of the ghost's files.
struct ReportPlace {
  std::string path;  // as the tree shows it
  std::size_t line = 1;
};

struct GhostReport {
  std::string folder;  // as the tree shows it
  std::string name, sakura_name, kero_name;
  std::string shiori;             // the SHIORI file that descript.txt names; "" for none
  std::string dialect;            // "" when no reader knows the SHIORI
  std::string dictionaries_note;  // why no dictionaries are listed, when none are

  struct Dictionary {
    std::string path;
    std::string encoding;  // "utf-8", "cp932"
    bool loaded = true;    // false: in the master folder, but nothing loads it
  };
  std::vector<Dictionary> dictionaries;  // the loaded ones in their order, then the others
  std::vector<std::string> problems;     // what could not be read, one English sentence each

  struct Shell {
    std::string folder, name;
    std::string surfaces;  // the IDs it defines as ranges: "0-9, 10, 20-25"
    std::size_t surface_count = 0;
    std::map<std::size_t, std::vector<std::string>> aliases;  // by character (0 sakura, 1 kero)
    std::map<std::size_t, std::size_t> bind_groups;           // their number by character
  };
  std::vector<Shell> shells;

  // By character (0 sakura, 1 kero, N \p[N]): each surface the scripts show it in, as written
  // (an ID or an alias), and how many times; a surface computed at run time is left out.
  std::map<std::size_t, std::map<std::string, std::size_t>> surfaces_used;

  struct Event {
    std::string name;
    ReportPlace at;
  };
  std::vector<Event> defined;  // in dictionary and then file order

  // An event that scripts raise (\![raise], \![embed], \![timerraise]) or a choice selects
  // (an ID that begins with "On"), with every place it is raised from.
  struct Raised {
    std::string name;
    bool defined = false;
    std::vector<ReportPlace> at;
  };
  std::vector<Raised> raised;  // by name

  std::map<std::string, std::size_t> tags;      // by the tag's name ("\\s", "\\q", "\\!")
  std::map<std::string, std::size_t> commands;  // the words of \![...] ("raise", "set")
};

// The report of the ghost at folder of tree (its ghost folder or master folder), with each
// script's elements from elements_of (code page 932). What elements_of raises reaches the
// caller. Names and texts are UTF-8.
GhostReport BuildGhostReport(const ghost::FileTree& tree, std::string_view folder,
                             const ScriptElementsOf& elements_of);

// The report as text for a terminal, and as one JSON object (with a line end).
std::string GhostReportText(const GhostReport& report);
std::string GhostReportJson(const GhostReport& report);

}  // namespace ssp
