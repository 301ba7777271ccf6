# The header-only libraries of the host programs: CLI11 (ssparse), toml++ (ssparse.toml) and
# nlohmann/json (the language server and the tests).
if(CMAKE_CROSSCOMPILING)
  # A cross build takes Debian's headers alone.
  set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${host_headers})
  file(CREATE_LINK /usr/include/CLI ${host_headers}/CLI SYMBOLIC)
  file(CREATE_LINK /usr/include/nlohmann ${host_headers}/nlohmann SYMBOLIC)
  file(CREATE_LINK /usr/include/toml++ ${host_headers}/toml++ SYMBOLIC)
  add_library(ssp_cli_headers INTERFACE)
  target_include_directories(ssp_cli_headers SYSTEM INTERFACE ${host_headers})
  set(cli_libs ssp_cli_headers)
  set(toml_libs ssp_cli_headers)
  add_library(nlohmann_json::nlohmann_json ALIAS ssp_cli_headers)
else()
  find_package(CLI11 CONFIG REQUIRED)
  set(cli_libs CLI11::CLI11)
  # toml++ is used header-only (check_config.cpp sets TOML_HEADER_ONLY), so Debian's package
  # config, which links its shared library, is not asked.
  find_path(SSP_TOMLPP_INCLUDE_DIR toml++/toml.h REQUIRED)
  add_library(ssp_toml_headers INTERFACE)
  target_include_directories(ssp_toml_headers SYSTEM INTERFACE ${SSP_TOMLPP_INCLUDE_DIR})
  set(toml_libs ssp_toml_headers)
  find_package(nlohmann_json CONFIG REQUIRED)
endif()
find_package(Threads REQUIRED)
