# Writes OUT, a C++ source defining one NUL-terminated char array per file:
#   cmake -DOUT=file.cpp -DNAMESPACE=ns -DFILES="name1=path1;name2=path2" -P EmbedFiles.cmake
set(content "// Generated from the pattern files; do not edit.\nnamespace ${NAMESPACE} {\n")
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  file(READ "${CMAKE_MATCH_2}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND content "extern const char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
string(APPEND content "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}" "${content}")
