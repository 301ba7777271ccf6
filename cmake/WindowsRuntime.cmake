# Windows builds link the shared GCC runtime, so that exceptions cross from one module to
# another, and copy its DLLs beside the programs and modules.
add_link_options(-shared-libgcc)
set(ssp_runtime_dlls)
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    list(APPEND ssp_runtime_dlls "${path}")
  endif()
endforeach()
file(COPY ${ssp_runtime_dlls} DESTINATION ${CMAKE_BINARY_DIR}/bin)
install(FILES ${ssp_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
