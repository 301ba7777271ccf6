// Checking one file's bytes from end to end: its encoding, its zero bytes and its script, with
// every finding placed in the file. The command line and every other front end check through it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "script_source.h"

namespace ssp {

// The code page in which the baseware gets the script: a character without a code page 932
// form is a finding only when that is code page 932. kSameAsFile takes the file's encoding.
enum class ScriptCodePage { kSameAsFile, kCodePage932, kUnicode };
// The script code page that an encoding's name stands for: auto for kSameAsFile.
ScriptCodePage ScriptCodePageOf(EncodingChoice encoding);

// Findings that a script's ghost adds to it (what the ghost's shells lack), with offsets into
// source, in file order; run on each script after the checker's rules.
using GhostScriptCheck =
    std::function<std::vector<Finding>(const SourceText& source, const ScriptElements& elements)>;

struct CheckSettings {
  EncodingChoice input_encoding = EncodingChoice::kAuto;
  ScriptCodePage script_code_page = ScriptCodePage::kSameAsFile;
  ScanSwitches switches;
  RuleSet rules = RuleSet::All();     // the rules that are on: no finding of another is made
  GhostScriptCheck ghost_check = {};  // none: the script is in no ghost, or its ghost adds nothing
};

// The elements of a code page 932 script (through the plug-in, or the engine in tests); what it
// raises reaches the caller of CheckFileBytes.
using ElementsOf = std::function<std::vector<Element>(std::string_view cp932)>;
// The same as places in cp932, which the check reads while it runs.
using ScriptElementsOf = std::function<ScriptElements(std::string_view cp932)>;

struct FileCheck {
  SourceText source;
  std::vector<Finding> findings;   // in file order
  std::vector<ElementSpan> spans;  // of the script's elements, in their order
};

// "UTF-16LE" or "UTF-16BE" for bytes that are UTF-16 (a byte order mark, or zero bytes at every
// other position of the start), else none.
std::optional<std::string> Utf16Form(std::string_view bytes);

// Whether a folder walk takes bytes for a binary file (UTF-16 is text): they begin as a PNG, JPEG,
// ZIP, ELF, gzip, 7z or RAR file does, or their first 8 KiB hold a zero byte or more than one
// control byte in 16 (tab, line ends, form feed, 1A and escape are text).

bool LooksBinary(std::string_view bytes);

// Every finding of bytes: encoding problems (never stopping the other rules), zero bytes (the
// script around them is still checked), and the script's own findings from its elements. A
// UTF-16 file is one finding that says how to save it instead. Only the findings under limit
// are made.
FileCheck CheckFileBytes(std::string bytes, const CheckSettings& settings,
                         const ElementsOf& elements_of, const FindingLimit& limit = {});
// The same with the elements as places in the script, as a parse that reads them out gives them.
FileCheck CheckFileBytes(std::string bytes, const CheckSettings& settings,
                         const ScriptElementsOf& elements_of, const FindingLimit& limit = {});
// The same on bytes that the caller keeps (a language server's document), with the elements
// as places: the check reads them where they are instead of a copy, and they are the caller's
// again when it returns or raises. The check's source.file is empty.
FileCheck CheckLentBytes(std::string& bytes, const CheckSettings& settings,
                         const ScriptElementsOf& elements_of, const FindingLimit& limit = {});

}  // namespace ssp
