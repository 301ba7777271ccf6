# Writes the manual page ssparse(1) from the tool's own --help texts with help2man:
#   cmake -DSSPARSE=... -DHELP2MAN=... -DOUT=... -P ManPage.cmake
# The page holds the global help and, as its COMMANDS section, the help of every command.
set(include_file ${OUT}.include)
set(text "[COMMANDS]\n")
foreach(command parse check show match getparam escparam patterns info)
  execute_process(COMMAND ${SSPARSE} ${command} --help OUTPUT_VARIABLE help
                  COMMAND_ERROR_IS_FATAL ANY)
  # troff reads a backslash as an escape and a dot at a line's start as a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "\n\\." "\n\\\\&." help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}\n.fi\n")
endforeach()
file(WRITE ${include_file} "${text}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
                        --name "parse and check Sakura Script through the vozizirozeda plug-in"
                        --include ${include_file} --output ${OUT} ${SSPARSE}
                COMMAND_ERROR_IS_FATAL ANY)
