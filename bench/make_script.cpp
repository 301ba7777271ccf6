// ssp_make_script SIZE_MIB OUT: writes a generated ghost script of at least SIZE_MIB MiB.
// ssp_make_script yaya SIZE_MIB FOLDER: writes a YAYA ghost's master folder there (descript.txt,
// yaya.txt and one generated dictionary of at least SIZE_MIB MiB), for runs of ssparse check.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ghost_script.h"
#include "yaya_ghost.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(path.string().c_str());
    return false;
  }
  return true;
}

std::size_t Mebibytes(const char* text) { return std::strtoull(text, nullptr, 10) << 20; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) return Write(argv[2], ssp::test_support::GhostScript(Mebibytes(argv[1]))) ? 0 : 2;
  if (argc == 4 && std::string(argv[1]) == "yaya") {
    const std::filesystem::path master = argv[3];
    std::error_code error;
    std::filesystem::create_directories(master / "dic", error);
    const bool written =
        Write(master / "descript.txt", "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n") &&
        Write(master / "yaya.txt", "charset, UTF-8\ndic, dic/talk.dic\n") &&
        Write(master / "dic" / "talk.dic", ssp::test_support::YayaGhost(Mebibytes(argv[2])));
    return written ? 0 : 2;
  }
  std::fprintf(
      stderr, "usage: ssp_make_script SIZE_MIB OUT\n       ssp_make_script yaya SIZE_MIB FOLDER\n");
  return 2;
}
