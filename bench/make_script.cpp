// ssp_make_script SIZE_MIB OUT: writes a generated ghost script of at least SIZE_MIB MiB.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ghost_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ssp_make_script SIZE_MIB OUT\n");
    return 2;
  }
  const std::size_t size = std::strtoull(argv[1], nullptr, 10) << 20;
  const std::string script = ssp_bench::GhostScript(size);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(script.data(), 1, script.size(), out) != script.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  return 0;
}
