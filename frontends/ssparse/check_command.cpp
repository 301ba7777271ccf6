// check: the scripts and pattern files named, under their settings, checked in parallel
// through the plug-in by one check session; the findings printed in the files' order.
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "builtin_patterns.h"
#include "check_session.h"
#include "checker.h"
#include "finding_lines.h"
#include "finding_printer.h"
#include "tool.h"

namespace ssp::cli {

namespace {

// The exit status that a problem of a file's check asks for.
int StatusOf(const ssp::CheckProblem& problem) {
  switch (problem.kind) {
    case ssp::CheckProblem::Kind::kParseFailed:
      return kExitPluginRaised;
    case ssp::CheckProblem::Kind::kWarning:
      return 0;
    case ssp::CheckProblem::Kind::kUnreadable:
    case ssp::CheckProblem::Kind::kNotWritten:
      break;
  }
  return kExitUsage;
}

// A problem as the tool says it of the file named name.
std::string SentenceOf(const ssp::CheckProblem& problem, const std::string& name) {
  if (problem.kind == ssp::CheckProblem::Kind::kParseFailed)
    return name + ": the plug-in raised: " + problem.message;
  if (problem.kind == ssp::CheckProblem::Kind::kWarning) return "warning: " + problem.message;
  return problem.message;
}

}  // namespace

ssp::SessionOptions Tool::CheckSessionOptions() const {
  ssp::SessionOptions o;
  ssp::CommandLineChoices& c = o.choices;
  if (options_.input_encoding_given) c.encoding = options_.input_encoding;
  c.column_unit = options_.column_unit;
  c.dialect = options_.dialect;
  c.tags = options_.tags_file;
  c.metas = options_.metas_file;
  c.rules = options_.rules;
  c.quiet = options_.quiet;
  c.include = options_.include;
  c.exclude = options_.exclude;
  o.configs = options_.no_config              ? ssp::SessionOptions::Configs::kNone
              : !options_.config_file.empty() ? ssp::SessionOptions::Configs::kGiven
                                              : ssp::SessionOptions::Configs::kNearest;
  o.config_file = options_.config_file;
  o.stdin_name = options_.stdin_filename;
  o.script_code_page = options_.script_code_page;
  o.switches = Switches();
  o.builtin_tags = ssp::kBuiltinTags;
  o.builtin_metas = ssp::kBuiltinMetas;
  o.strict_pattern_text = true;
  o.fix = WritesFixes();
  o.diff = options_.diff;
  o.diff_text = [this](ssp::Encoding encoding) { return DiffText(encoding); };
  // SARIF counts columns in characters, whatever the unit chosen for people.
  if (options_.check_format == "sarif") o.column_unit = ssp::ColumnUnit::kChar;
  o.jobs = options_.jobs != 0 ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  return o;
}

// The elements of a code page 932 script under a parse setup, parsed by the plug-in one script
// at a time; what it raises is the session's ParseFailure, in UTF-8.
ssp::ParseScript Tool::PluginParse() {
  return [this](std::string_view cp932, const ssp::ParseSetup& setup) {
    const std::lock_guard<std::mutex> lock(plugin_);
    ssp::druvo::SpSession& sp = Session();
    try {
      if (session_set_ != &setup) {
        sp.SetTagPatterns(setup.tags);
        sp.SetMetaPatterns(setup.metas);
        session_set_ = &setup;
      }
      sp.Parse(std::string(cp932));
    } catch (const ssp::druvo::ScriptError& e) {
      throw ssp::ParseFailure(
          Cp932Decoder(ssp::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
    }
    const ssp::druvo::SpElements parsed = sp.Elements();
    ssp::ScriptElements elements(cp932);
    elements.Reserve(parsed.size());
    for (const auto [bytes, kind] : parsed) elements.Add(bytes, kind);
    return elements;
  };
}

// How --diff shows a file's lines: in the terminal's encoding when that is UTF-8 or code page
// 932, a byte that is no character as <HH>; as the file's bytes with --raw (for patch) or in a
// terminal of another charset, where the file's text has no sure form.
ssp::DiffLineText Tool::DiffText(ssp::Encoding file_encoding) const {
  const std::optional<ssp::EncodingChoice> terminal = ssp::EncodingChoiceNamed(terminal_);
  if (options_.raw || !terminal) return nullptr;
  if (*terminal == ssp::EncodingChoice::kCp932 && file_encoding == ssp::Encoding::kCp932)
    return nullptr;
  return [this, file_encoding, terminal](std::string& out, std::string_view line) {
    if (*terminal == ssp::EncodingChoice::kUtf8) {
      ssp::AppendMarked(out, line, file_encoding, false);
      return;
    }
    std::string marked;
    ssp::AppendMarked(marked, line, file_encoding, false);
    out += ToTerminalLenient(marked, terminal_);
  };
}

int Tool::Check() {
  if (!options_.explain.empty()) {
    const bool all = options_.explain == "all";
    const char* between = "";
    for (const ssp::Rule& r : ssp::Rules()) {
      if (!all && options_.explain != r.name) continue;
      std::cout << between << ssp::RuleExplanation(r);
      between = "\n";
    }
    return 0;
  }
  ssp::CheckIo io;  // the rest as DiskIo has it
  io.read = ReadFile;
  io.load_config = ssp::LoadConfig;
  ssp::CheckSession session(CheckSessionOptions(), std::move(io), PluginParse());
  std::vector<std::string> problems;
  ssp::WalkSkips skips;
  const std::vector<ssp::ScriptFile> files = session.CollectFiles(
      options_.paths.empty() ? std::vector<std::string>{"-"} : options_.paths, problems, &skips);
  std::vector<ssp::FileSetup> setups;
  for (const ssp::ScriptFile& file : files) {
    if (file.path == "-" && WritesFixes())
      throw UsageError(
          "--fix writes each file back, and standard input is no file; name the file, "
          "or see the changes with --diff");
    setups.push_back(session.SetupFor(file.path));
  }
  int status = problems.empty() ? 0 : kExitUsage;
  ssp::CheckCounts counts{.not_scripts = skips.not_scripts,
                          .definition_folders = skips.definition_folders,
                          .unreadable = problems.size()};
  for (const std::string& p : problems) PrintMessage(p, terminal_);

  const std::optional<ssp::CheckFormat> format = ssp::CheckFormatNamed(options_.check_format);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  // --diff shows the changes alone, as diff does.
  ssp::FindingPrinter printer(options_.diff ? +[](std::string_view) {} : WriteStdout, WriteStderr,
                              *format,
                              {.color = ColorWanted(options_.color, terminal),
                               .show_source = options_.show_source || terminal,
                               .width = TerminalWidth()},
                              options_.max_per_file, SSP_VERSION);

  // The pattern files first: the findings of the scripts depend on them, and a set that the
  // plug-in would refuse leaves no script to check.
  for (const ssp::CheckedPatternFile& p : session.PatternFiles())
    if (!p.problem.empty()) throw UsageError(p.problem);
  for (const ssp::CheckedPatternFile& p : session.PatternFiles())
    printer.Print(p.name, p.findings, &*p.source, p.column_unit);
  // A tag file that the plug-in refuses would fail every script the same way: said once.
  for (const ssp::CheckedPatternFile& p : session.PatternFiles())
    if (p.faulty) {
      if (*format == ssp::CheckFormat::kSarif) printer.Finish(counts, false);
      PrintMessage("no script checked: " + p.name + " has tag lines that the plug-in refuses",
                   terminal_);
      return kExitUsage;
    }
  ssp::druvo::SpSession& sp = Session();
  sp.SetLeaveEscape(!options_.no_leave_escape);
  sp.SetEscapeInvalidMeta(options_.escape_invalid_meta);
  std::size_t fixed = 0, fixed_files = 0;
  bool changes = false;
  // Each report is printed as soon as it and those before it are done, and then let go.
  session.CheckFiles(files, setups, [&](std::size_t i, const ssp::FileReport& r) {
    for (const ssp::CheckProblem& problem : r.problems) {
      PrintMessage(SentenceOf(problem, files[i].name), terminal_);
      status = std::max(status, StatusOf(problem));
    }
    counts.files += r.source.has_value();
    counts.binary_skipped += r.binary_skipped;
    counts.not_scripts += r.not_script;
    counts.unreadable += r.unreadable;
    counts.not_loaded += r.not_loaded;
    fixed += r.fixed;
    fixed_files += r.fixed != 0;
    changes |= !r.diff.empty();
    WriteStdout(r.diff);
    printer.Print(files[i].name, r.findings, r.source ? &*r.source : nullptr, r.column_unit);
  });
  if (!options_.diff) printer.Finish(counts, options_.statistics);
  if (fixed != 0)
    PrintMessage("fixed " + std::to_string(fixed) + " finding" + (fixed == 1 ? "" : "s") + " in " +
                     std::to_string(fixed_files) + " file" + (fixed_files == 1 ? "" : "s"),
                 terminal_);
  if (status != 0) return status;
  if (options_.diff) return changes ? 1 : 0;
  const std::size_t max_warnings = options_.strict ? 0 : options_.max_warnings.value_or(SIZE_MAX);
  return printer.errors() != 0 || printer.warnings() > max_warnings ? 1 : 0;
}

}  // namespace ssp::cli
