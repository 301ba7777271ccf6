// ssparse: parses Sakura Script through the vozizirozeda plug-in, loaded and driven the way a
// host loads and drives it (dynamic loader, information entry points, ImportRuvoFunction, SP_CMD).
// This file wires the command line to the commands of tool.h.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "checker.h"
#include "element_kinds.h"
#include "engine_messages.h"
#include "pattern_codes.h"
#include "tool.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace ssp::cli;

// The pattern language, for "ssparse patterns --help".
constexpr const char* kPatternLanguageHelp = R"(The pattern language, one pattern a line:
  A tag line begins with a backslash (a tag) or "!" (an error tag; it stands for the
  backslash) and is matched at a backslash of the script. A meta line is matched after a
  percent sign, which it leaves out. Lines are tried in order; the first that matches wins.
  Every byte matches itself, except "%" and the byte after it:
    %d  one digit                     \w%d         matches \w5
    %D  a run of digits               \p[%D]       matches \p[10]
    %m  one single-byte character     \f%m         matches \fx
    %M  one double-byte character     \x%M         matches \x and a double-byte character
    %.  any one character             \_%.         matches \_a, or \_ and a double-byte one
    %b  a whole bracketed parameter   \q%b%b       matches \q[a][b]
    %c  a parameter's content         \![open,%c]  matches \![open,x]
    %%  one percent sign              a%%          matches a% (after the % of %a%)
  Any other byte after "%" is matched as written. Inside %b and %c a backslash makes the next
  character plain content: \q%b matches \q[a\]b] whole.
Try one with: ssparse match TEXT PATTERN)";

// Accepts the names of an encoding that --input-encoding and --script-encoding take.
CLI::Validator EncodingNameCheck() {
  // CLI11 takes an empty string from a check as acceptance and anything else as the error message.
  // The check runs before the option's callback, so the callbacks that use this validator can
  // dereference EncodingChoiceNamed without testing it again.
  return CLI::Validator(
      [](const std::string& name) {
        return ssp::EncodingChoiceNamed(name)
                   ? std::string()
                   : "'" + name + "' is no encoding; use auto, cp932 or utf-8";
      },
      "ENCODING");
}

// A callback is used instead of binding the field directly because two things must be recorded:
// the encoding and the fact that it was named. Every command that parses scripts gets the option
// through AddParseOptions.
void AddInputEncodingOption(CLI::App& command, Options& o) {
  command
      .add_option_function<std::string>(
          "--input-encoding",
          [&o](const std::string& name) {
            o.input_encoding = *ssp::EncodingChoiceNamed(name);
            // An explicit "auto" counts as a choice too. CheckSessionOptions hands the encoding to
            // the session only when this flag is set, so "--input-encoding auto" differs from
            // leaving the option out.
            o.input_encoding_given = true;
          },
          "Encoding of the script and pattern files: auto (default: UTF-8 after a byte order mark "
          "or when the file is valid UTF-8 with a non-ASCII byte, else code page 932), cp932 "
          "(also sjis, shift_jis, ms932, windows-31j) or utf-8 (also utf8)")
      ->check(EncodingNameCheck());
}

// The options that decide how a script is parsed: its pattern lists, switches and encoding.
void AddParseOptions(CLI::App& command, Options& o, const std::string& patterns_note) {
  // ExistingFile turns a missing file or a folder into a command line error, before the plug-in is
  // loaded or any script read. patterns_note is only help text: check passes ", checked too", the
  // other commands an empty string.
  command
      .add_option("--tags", o.tags_file,
                  "Tag pattern lines" + patterns_note + " (default: the built-in set)")
      ->check(CLI::ExistingFile);
  command
      .add_option("--metas", o.metas_file,
                  "Meta pattern lines" + patterns_note + " (default: the built-in set)")
      ->check(CLI::ExistingFile);
  // The field holds the negative form, as the flag does. Tool::Check turns it round when it calls
  // SetLeaveEscape, so the backslash is kept unless the flag is given.
  command.add_flag("--no-leave-escape", o.no_leave_escape, "Drop the backslash of \\\\ and \\%");
  command.add_flag("--escape-invalid-meta", o.escape_invalid_meta,
                   "Write a % that begins no meta word as \\%");
  AddInputEncodingOption(command, o);
}

// The names of a comma list.
std::vector<std::string> CommaList(const std::string& list) {
  // Splits at each comma and trims nothing. For "a,b", of size 3, the first round takes [0,1) and
  // sets begin to 2; the second finds no comma, takes [2,3) and sets begin to 4, which ends the
  // loop.
  std::vector<std::string> names;
  std::size_t begin = 0;
  // The test is <= so that an empty last piece is kept: "a," gives "a" and "", and an empty list
  // gives one empty name. The rule check then sees that piece like any other name instead of it
  // vanishing. substr accepts a start equal to the size.
  while (begin <= list.size()) {
    // Clipping npos to the size matters for the step below as well: npos + 1 would wrap to 0 and
    // the loop would start over without end.
    const std::size_t end = std::min(list.find(',', begin), list.size());
    names.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

// An option that takes a comma list of rules, each switched on or off in the order given on
// the command line (with --rule), so that the last one given wins.
void AddRuleSwitch(CLI::App& command, Options& o, const std::string& name, bool on,
                   const std::string& help) {
  // trigger_on_parse runs the callback as each use is met on the command line. Without it CLI11
  // runs callbacks after parsing, option by option in the order they were added, and the order
  // between --warn, --no-warn and --rule would be lost. All three append to the one list o.rules,
  // so "--no-warn all --warn open-section" leaves "all" off first and open-section on second.
  command
      .add_option_function<std::string>(
          name,
          [&o, on](const std::string& list) {
            // The check further down has already tried every name of this same list, which is what
            // allows the dereference. Both must go on splitting with CommaList, or a name could
            // get here untried.
            for (const std::string& rule : CommaList(list))
              o.rules.push_back(
                  *ssp::RuleSettingNamed(rule, on ? ssp::Level::kDefault : ssp::Level::kOff));
          },
          help)
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(
          [](const std::string& list) {
            // Stops at the first name that is no rule, so the message speaks of that one alone
            // even when several are wrong.
            for (const std::string& rule : CommaList(list))
              if (!ssp::RuleSettingNamed(rule, ssp::Level::kDefault))
                return ssp::UnknownRuleMessage(rule);
            return std::string();
          },
          "RULE[,RULE...]");
}

// The rules, for "ssparse check --help".
std::string RulesHelp() {
  // Built from the rule table, so a new rule appears in the help by itself. The text about
  // ssparse.toml and the exit statuses further down is written by hand and has to follow any
  // change to those.
  std::string help =
      "Rules (all on; --no-warn RULE turns one off, --warn RULE on again, --rule RULE=LEVEL "
      "sets its level; --explain RULE tells more):\n";
  for (const ssp::Rule& r : ssp::Rules()) {
    std::string name = std::string("  ") + r.name;
    // Pads the name, with its two leading spaces, to a column of 24. resize also cuts, so a rule
    // name must stay within 21 characters to be shown whole with a space after it. The two
    // severity words are padded to nine characters each, which lines up the descriptions.
    name.resize(24, ' ');
    help +=
        name + (r.severity == ssp::Severity::kError ? "error    " : "warning  ") + r.what + "\n";
  }
  help +=
      "ssparse.toml (looked up from each file's folder upwards; the nearest wins; the command "
      "line wins over it):\n"
      "  encoding = \"utf-8\"          auto, cp932 or utf-8, as --input-encoding\n"
      "  column-unit = \"byte\"        char or byte, as --column-unit\n"
      "  dialect = \"plain\"           auto, plain or yaya, as --dialect\n"
      "  include = [\"**/*.txt\"]      as --include, relative to the file's folder\n"
      "  exclude = [\"old/**\"]        as --exclude\n"
      "  [rules]                     unknown-meta = \"error\", open-section = \"off\", all = ...\n"
      "  [patterns]                  tags = \"t.txt\", metas = \"m.txt\" (replace a built-in "
      "set),\n"
      "                              extend-tags = [\"x.txt\"], extend-metas = [...] (added before "
      "it)\n"
      "Exit status: 0 clean (no error, and no more warnings than --max-warnings), 1 findings, "
      "2 the check could not be done (bad arguments, an unreadable path, a faulty ssparse.toml "
      "or pattern file, a dictionary that a ghost loads but that cannot be read).";
  return help;
}

// Makes every option of app and its commands that takes a value take exactly one, so that a
// repeatable option such as "--include GLOB DIR" leaves DIR to be the path it is. (CLI11 lets an
// option held in a vector eat every word after it that is not an option.)
void OneValueEach(CLI::App& app) {
  // Positional arguments are passed over because check's "paths" has to go on taking many words.
  for (CLI::Option* option : app.get_options())
    if (option->nonpositional()) option->allow_extra_args(false);
  // The empty filter makes CLI11 return every command that was added. The form without an argument
  // returns only those met while parsing, and at this point nothing has been parsed.
  for (CLI::App* sub : app.get_subcommands({})) OneValueEach(*sub);
}

// Whether argv names a command of app as its first word that is not an option.
std::optional<std::string> UnknownCommand(const CLI::App& app, int argc, char** argv) {
  // The result is the word itself when it is neither an option nor a command, else nullopt:
  // "ssparse chekc" gives "chekc". Only argv[1] is looked at. With no word at all, or with an
  // option first, as in "ssparse --plugin X chekc", the decision is left to CLI11.
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  for (const CLI::App* sub : app.get_subcommands({}))
    if (sub->get_name() == argv[1]) return std::nullopt;
  return std::string(argv[1]);
}

}  // namespace

// Declares the whole command line first, then parses it into one Options, then runs the single
// command chosen. Every way out after parsing maps to one of the tool's exit statuses, and each
// kind of exception has its own clause because their texts differ in encoding and their statuses
// in meaning.
int main(int argc, char** argv) {
#ifdef _WIN32
  // Scripts and results are bytes: no CR LF translation on the way in or out.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Options are bound to this object by reference, and the callbacks hold a reference to it, so it
  // must outlive app. Several commands fill the same field, such as file, text or color, which
  // works because only one command runs.
  Options o;
  CLI::App app{"Parses Sakura Script through the vozizirozeda plug-in, as a host script does.",
               "ssparse"};
  // Exactly one command must be given; none is a parse error. The chain that picks the command
  // below relies on this.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("ssparse ") + SSP_VERSION);
  app.allow_windows_style_options(false);  // "/path" is a file, not an option, on Windows too
  // Belongs to the program and not to one command; the fallthrough set near the end lets it be
  // written after the command's name as well.
  app.add_option("--plugin", o.plugin,
                 "The plug-in module (default: the one beside ssparse, then the installed one)");
  app.add_option("--codepage", o.codepage,
                 "Lead-byte set the module sees: 932 or none (default 932)")
      ->check(CLI::IsMember({"932", "none"}));

  CLI::App* parse = app.add_subcommand("parse", "Parse a script and print its elements");
  parse->add_option("file", o.file, "Script file, or - for standard input (default)");
  AddParseOptions(*parse, o, "");
  parse
      ->add_option("--format", o.format,
                   "table (default on a terminal), jsonl (default otherwise) or summary")
      ->check(CLI::IsMember({"table", "jsonl", "summary"}));

  CLI::App* check = app.add_subcommand(
      "check", "Check scripts and report what is wrong in them, as compilers do");
  // Left empty when no path is given; Tool::Check then puts "-" in its place.
  check->add_option("paths", o.paths,
                    "Files, folders (searched below), or - for standard input (default)");
  AddParseOptions(*check, o, ", checked too");
  // Tool::Check dereferences CheckFormatNamed of this value untested, so a name may be added here
  // only once that function knows it.
  check
      ->add_option("--format", o.check_format,
                   "text (default), jsonl, sarif (SARIF 2.1.0) or github (GitHub Actions "
                   "annotations)")
      ->check(CLI::IsMember({"text", "jsonl", "sarif", "github"}));
  // Goes before --max-warnings when both are given: Tool::Check then takes a limit of 0 and does
  // not look at the number.
  check->add_flag("--strict", o.strict, "Exit status 1 for warnings too (--max-warnings 0)");
  check->add_flag("--show-source", o.show_source,
                  "Show the source line and a caret under each finding (default on a terminal)");
  check
      ->add_option("--color", o.color,
                   "auto (default: on a terminal, unless NO_COLOR is set), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  // "all" is put in front by hand because it is no entry of the rule table, though the rule
  // options take it.
  std::string rule_names = "all";
  for (const ssp::Rule& r : ssp::Rules()) rule_names += std::string(", ") + r.name;
  AddRuleSwitch(*check, o, "--warn", true,
                "Report these rules (" + rule_names + "); of --warn and --no-warn the last wins");
  AddRuleSwitch(*check, o, "--no-warn", false, "Do not report these rules");
  // Appends to the same list as --warn and --no-warn, hence the same trigger_on_parse.
  // RuleSettingProblem runs first, so the dereference in the callback meets only settings that
  // passed it.
  check
      ->add_option_function<std::string>(
          "--rule",
          [&o](const std::string& setting) { o.rules.push_back(*ssp::ParseRuleSetting(setting)); },
          "NAME=error|warning|off: report rule NAME at that level (repeatable; wins over "
          "ssparse.toml)")
      ->check(ssp::RuleSettingProblem, "NAME=LEVEL")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  check->add_flag("-q,--quiet", o.quiet, "Report errors only");
  // Without the option the limit is SIZE_MAX, so warnings alone do not change the status. The
  // comparison is strict: with 3, three warnings give 0 and the fourth gives 1.
  check->add_option("--max-warnings", o.max_warnings,
                    "Exit status 1 when more than N warnings are found");
  check->add_flag("--statistics", o.statistics,
                  "After the findings, how many each rule found (on stderr beside jsonl, sarif "
                  "and github)");
  // Tool::Check handles this before anything else and returns 0 without reading a script. It
  // merely skips rules whose name differs, so without the check here a misspelt name would print
  // nothing and still succeed.
  check->add_option("--explain", o.explain, "What RULE finds, why, an example and its fix")
      ->check(
          [](const std::string& name) {
            return name == "all" || ssp::RuleNamed(name) ? std::string()
                                                         : ssp::UnknownRuleMessage(name);
          },
          "RULE");
  check->add_option("--config", o.config_file,
                    "The ssparse.toml for every file (default: the nearest one in the file's "
                    "folder or above)");
  // Wins when --config is given too, since CheckSessionOptions tests it first.
  check->add_flag("--no-config", o.no_config, "Read no ssparse.toml");
  check->add_option("--include", o.include,
                    "Folder walks take only files that GLOB chooses (repeatable; relative to the "
                    "folder named; a GLOB without \"/\" matches any name below it; ** for any "
                    "depth)");
  check->add_option("--exclude", o.exclude,
                    "Folder walks leave out files that GLOB chooses, and folders it names "
                    "(repeatable)");
  check->add_option("--stdin-filename", o.stdin_filename,
                    "The name shown for standard input, and where its ssparse.toml and its "
                    "ghost are looked up from");
  // Tool::Check refuses to write fixes when standard input is among the files, and that includes a
  // call that names no path.
  check->add_flag("--fix", o.fix,
                  "Apply the safe fixes (\\y escaped as \\\\y, %x as \\%x, a \"]\" after the "
                  "number of a parameter never closed, as in \\_w[500) and write each file back "
                  "in its own encoding; then report what remains. In a dictionary only a fix "
                  "inside one literal's text is made: none beside a macro's text or an embedded "
                  "expression, at the join of two pieces, after a doubled quote, at the start of "
                  "a continued line or at either end of a script");
  // Tool::Check gives the printer an output that drops the findings and leaves out the closing
  // summary, so that standard output holds the diff alone. A problem with a file still decides the
  // exit status before the presence of changes does.
  check->add_flag("--diff", o.diff,
                  "Print the fixes that --fix would write as a unified diff in the terminal's "
                  "encoding, and write nothing, also beside --fix (exit status 1 when there is "
                  "one)");
  check->add_flag("--raw", o.raw,
                  "Print --diff's lines as the file's bytes, for patch, instead of in the "
                  "terminal's encoding");
  // The callback runs only when the option is given, so otherwise the column-unit of ssparse.toml
  // can apply. With "--format sarif" CheckSessionOptions sets characters as the session's unit
  // whatever is chosen here.
  check
      ->add_option_function<std::string>(
          "--column-unit",
          [&o](const std::string& unit) { o.column_unit = ssp::ColumnUnitNamed(unit); },
          "What a column counts: char (default: characters, a double-byte character or a UTF-8 "
          "code point as one) or byte (bytes from the line's start, as vim's quickfix reads "
          "them); wins over ssparse.toml's column-unit")
      ->check(CLI::IsMember({"char", "byte"}));
  check
      ->add_option_function<std::string>(
          "--dialect", [&o](const std::string& name) { o.dialect = name; },
          "How files hold scripts: auto (default: the dictionaries that a YAYA ghost's "
          "configuration loads, in its charset, and no other file of the ghost; every file in no "
          "ghost as one script), plain (every file one script) or yaya (every file a YAYA "
          "dictionary, read with its ghost where one loads it; a file named here that its ghost "
          "does not load, on its own); wins over ssparse.toml's dialect")
      ->check(
          [](const std::string& name) {
            return ssp::IsDialectChoice(name)
                       ? std::string()
                       : "'" + name + "' is no dialect; use " + ssp::DialectChoices();
          },
          "DIALECT");
  // 0 stands for the default. CheckSessionOptions then asks for the number of hardware threads and
  // takes at least 1, because hardware_concurrency may return 0 when it cannot tell.
  check->add_option("-j,--jobs", o.jobs, "Files read and checked at once (default: the cores)");
  // Takes the same names as --input-encoding but answers another question: that option says how
  // the files' bytes are read, this one which characters the scripts may hold when they reach the
  // baseware.
  check
      ->add_option_function<std::string>(
          "--script-encoding",
          [&o](const std::string& name) {
            o.script_code_page = ssp::ScriptCodePageOf(*ssp::EncodingChoiceNamed(name));
          },
          "The encoding in which the baseware gets the scripts: cp932 makes every character "
          "without a code page 932 form an encoding error; auto (default) takes each file's own")
      ->check(EncodingNameCheck());
  check->add_option("--max-per-file", o.max_per_file,
                    "Findings printed for one file before the rest are only counted (default "
                    "200; 0 prints all)");
  check->footer(RulesHelp());

  CLI::App* show = app.add_subcommand(
      "show", "Print a script with tags, meta words, errors and text each in their own colour");
  // Shares its field with parse, as --color and --raw below share theirs with check.
  show->add_option("file", o.file, "Script file, or - for standard input (default)");
  AddParseOptions(*show, o, "");
  show->add_option("--color", o.color,
                   "auto (default: on a terminal, unless NO_COLOR is set), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  show->add_flag("--raw", o.raw,
                 "Print the file's bytes as they are instead of in the terminal's encoding (where "
                 "a byte that is no character is shown as <HH>)");

  const char* const kHexHelp = "Arguments and result as hex bytes";
  CLI::App* match = app.add_subcommand("match", "Bytes of SUBJECT matched by PATTERN at its start");
  match->add_option("subject", o.subject, "The text to test")->required();
  match->add_option("pattern", o.pattern, "The pattern")->required();
  match->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* getparam = app.add_subcommand("getparam", "The N-th bracketed parameter of TEXT");
  getparam->add_option("text", o.text, "The text, such as \\q[a][b]")->required();
  getparam->add_option("n", o.n, "Parameter number, from 1")->required();
  getparam->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* escparam = app.add_subcommand("escparam", "TEXT escaped for use inside brackets");
  escparam->add_option("text", o.text, "The text")->required();
  escparam->add_flag("--hex", o.hex, kHexHelp);

  CLI::App* patterns = app.add_subcommand("patterns", "Print a built-in pattern set");
  patterns->footer(kPatternLanguageHelp);
  patterns->add_option("set", o.which, "tags or metas")
      ->required()
      ->check(CLI::IsMember({"tags", "metas"}));

  // Has no options of its own and is the command that the last else of the chain below stands for.
  CLI::App* info = app.add_subcommand("info", "The plug-in's information entry points");

  CLI::App* report = app.add_subcommand(
      "report",
      "What a ghost is made of and what its scripts use: its SHIORI and dialect, dictionaries "
      "(with their encodings), shells and the surfaces they define, the surfaces each character "
      "is shown in, the events its dictionaries define and those its scripts raise (those that "
      "no dictionary defines marked, with where they are raised), and the tags and \\![...] "
      "commands used, with their counts");
  report
      ->add_option("ghost", o.ghost,
                   "The ghost's folder (the one that holds ghost/master) or its master folder")
      ->required();
  // Kept in a field apart from those of parse and check, because the three --format options accept
  // different names.
  report
      ->add_option("--format", o.report_format,
                   "text (default) or json (one object: folder, name, sakura, kero, shiori, "
                   "dialect, dictionaries, problems, shells, surfaces_used, events_defined, "
                   "events_raised, tags, commands)")
      ->check(CLI::IsMember({"text", "json"}));
  report->footer(
      "Exit status: 0 the report is printed, 2 the folder is no ghost or cannot be read. Text is "
      "UTF-8; lines are FILE:LINE.");

  // Standard output carries the protocol's messages while this runs; anything else printed there
  // would break their framing for the client.
  CLI::App* lsp = app.add_subcommand(
      "lsp", "Run the language server on standard input and output (Language Server Protocol)");

  // Lets an option that a command does not know be tried on the program itself, so "ssparse parse
  // --plugin X file" works like "ssparse --plugin X parse file". A new command has to be added to
  // this list as well as to the chain below.
  for (CLI::App* sub : {parse, check, show, match, getparam, escparam, patterns, info, lsp, report})
    sub->fallthrough();
  // Changes only options that exist already, so it has to come after the last one is added and
  // before parsing.
  OneValueEach(app);

  // Asked before CLI11 parses, so that a mistyped command is reported as just that and not as some
  // other parse error. It needs all the commands to have been added.
  if (const std::optional<std::string> command = UnknownCommand(app, argc, argv)) {
    std::cerr << "ssparse: '" << *command << "' is not a command; see 'ssparse --help'\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by an exception too. exit prints the fitting text and
    // returns 0 for those two and a code of its own for a real error; all such codes become
    // kExitUsage.
    const int rc = app.exit(e);
    return FinishOutput(rc == 0 ? 0 : kExitUsage);
  }

  // Declared ahead of the try block because the catch clauses need it for their messages as well.
  const std::string terminal = ssp::TerminalEncoding();
  Tool tool(o, terminal);
  try {
    int rc = 0;
    // An App converts to true when its command was met on the command line. As exactly one must
    // be, whatever is not tested here is taken for info; a new command without a branch of its own
    // would therefore run Info.
    if (*parse)
      rc = tool.Parse();
    else if (*check)
      rc = tool.Check();
    else if (*show)
      rc = tool.Show();
    else if (*match)
      rc = tool.Match();
    else if (*getparam)
      rc = tool.GetParam();
    else if (*escparam)
      rc = tool.EscParam();
    else if (*patterns)
      rc = tool.Patterns();
    else if (*lsp)
      rc = tool.Lsp();
    else if (*report)
      rc = tool.Report();
    else
      rc = tool.Info();
    return FinishOutput(rc);
  } catch (const ssp::druvo::ScriptError& e) {
    // The plug-in's messages are code page 932.
    std::cerr << "ssparse: "
              << Cp932Decoder(terminal, Cp932Decoder::Invalid::kHexEscape, true)(e.what()) << "\n";
    // The same status that check gives when the plug-in raises on one of its scripts. There the
    // failure is caught for each file, so the other files are still reported.
    return kExitPluginRaised;
  } catch (const PluginFailure& e) {
    // The first clause that fits is taken, so those for std::logic_error and std::exception must
    // stay last; placed higher, they would take the exceptions derived from them away from the
    // clauses with a better message or status.
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitPluginRaised;
  } catch (const UsageError& e) {
    // Comes from a command as well as from its arguments: Tool::Check throws it for --fix on
    // standard input and for a pattern file that has a problem.
    PrintMessage(e.what(), terminal);
    return kExitUsage;
  } catch (const ssp::ConfigError& e) {
    PrintMessage(e.what(), terminal);
    return kExitUsage;
  } catch (const ssp::druvo::HostError& e) {
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::logic_error& e) {
    // The elements do not cover the script as the module steps through it: another module
    // than ours, or a fault of ours; either way no place printed would be right.
    std::cerr << "ssparse: cannot place the plug-in's elements in the script: " << e.what() << "\n";
    return kExitPluginRaised;
  } catch (const std::exception& e) {
    // The last net: an exception that left main would end the program through std::terminate, with
    // neither this message nor a status that a calling script can rely on.
    std::cerr << "ssparse: " << e.what() << "\n";
    return kExitUsage;
  }
}
