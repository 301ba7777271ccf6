# Writes the manual page ssparse(1) from the tool's own --help texts with help2man:
#   cmake -DSSPARSE=... -DHELP2MAN=... -DOUT=... -P ManPage.cmake
# The page holds the global help and, as its COMMANDS section, the help of every command.
set(include_file ${OUT}.include)
set(text "[COMMANDS]\n")
foreach(command parse check show match getparam escparam patterns info report)
  execute_process(COMMAND ${SSPARSE} ${command} --help OUTPUT_VARIABLE help
                  COMMAND_ERROR_IS_FATAL ANY)
  # troff reads a backslash as an escape and a dot at a line's start as a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "\n\\." "\n\\\\&." help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}\n.fi\n")
endforeach()
# Sections that no --help text holds, in troff (a backslash is written "\e").
string(APPEND text [=[
[EXIT STATUS]
.TP
.B 0
Success; for \fBcheck\fR: no error, and no more warnings than \fB\-\-max\-warnings\fR allows.
.TP
.B 1
\fBcheck\fR found an error, or more warnings than \fB\-\-max\-warnings\fR allows, or
\fB\-\-diff\fR has a change to show; for the other commands, the plug-in raised an error (its
message on standard error).
.TP
.B 2
The tool could not do its job: bad arguments, a path that cannot be read, a faulty
ssparse.toml or pattern file, input that cannot be converted, output that cannot be written.
[ENVIRONMENT]
.TP
.B LC_ALL, LC_CTYPE, LANG
The terminal's encoding, in which texts are shown and arguments are read (the C and POSIX
locales mean UTF-8).
.TP
.B COLUMNS
The width into which \fBcheck\fR fits a source excerpt (default 120 off a terminal).
.TP
.B NO_COLOR
When set, no colour under \fB\-\-color auto\fR.
[EXAMPLES]
.TP
.B ssparse check ghost/
Checks every script below ghost/, each with the nearest ssparse.toml in its folder or above.
.TP
.B ssparse check ghost/master/
Checks a YAYA ghost: the dictionaries that its configuration loads, in its charsets, with
findings at their place in each dictionary (\fB\-\-dialect plain\fR reads each file as one
script instead).
.TP
.B ssparse report \-\-format json ghost/
What the ghost is made of and what its scripts use: dictionaries, shells, the surfaces each
character is shown in, the events defined and raised (those that nothing defines marked), the
tags and commands used.
.TP
.B ssparse check \-\-diff dialogue.txt
Shows the safe fixes as a unified diff; \fB\-\-fix\fR writes them back.
.TP
.B ssparse check \-\-format sarif \-\-no\-config . > check.sarif
A SARIF 2.1.0 log for a code-scanning service, read with the defaults only.
.TP
.B ssparse check \-\-rule unknown\-meta=error \-\-max\-warnings 0 \-\-exclude 'old/**' .
Fails on every finding, with unknown meta words as errors, leaving out the folder old/.
.TP
.B printf '\e\eh\e\ey' | ssparse check \-\-stdin\-filename ghost/a.txt
Checks standard input as if it were ghost/a.txt (its name in the findings, its ssparse.toml).
.TP
.B ssparse check \-\-explain missing\-bracket
What a rule finds, why it matters, an example and its fix.
]=])
file(WRITE ${include_file} "${text}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
                        --name "parse and check Sakura Script through the vozizirozeda plug-in"
                        --include ${include_file} --output ${OUT} ${SSPARSE}
                COMMAND_ERROR_IS_FATAL ANY)
