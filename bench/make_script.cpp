// ssp_make_script SIZE_MIB OUT: writes a generated ghost script of at least SIZE_MIB MiB.
// ssp_make_script yaya SIZE_MIB FOLDER [COUNT]: writes a YAYA ghost's master folder there
// (descript.txt, yaya.txt and COUNT generated dictionaries of at least SIZE_MIB MiB each,
// dic/talk.dic then dic/talk1.dic ...; one by default), for runs of ssparse check and ssparse lsp.
// ssp_make_script aosora SIZE_MIB FOLDER: writes an Aosora ghost's master folder there
// (descript.txt, ghost.asproj and talk.as, a generated source file of at least SIZE_MIB MiB).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "aosora_ghost.h"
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
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "yaya") {
    const std::filesystem::path master = argv[3];
    const unsigned long count = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1;
    std::error_code error;
    std::filesystem::create_directories(master / "dic", error);
    const std::string dictionary = ssp::test_support::YayaGhost(Mebibytes(argv[2]));
    std::string config = "charset, UTF-8\n";
    bool written = Write(master / "descript.txt", "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n");
    for (unsigned long k = 0; k < count && written; ++k) {
      std::string name = "talk";
      if (k != 0) name += std::to_string(k);
      name += ".dic";
      config += "dic, dic/";
      config += name;
      config += "\n";
      written = Write(master / "dic" / name, dictionary);
    }
    return written && Write(master / "yaya.txt", config) ? 0 : 2;
  }
  if (argc == 4 && std::string(argv[1]) == "aosora") {
    const std::filesystem::path master = argv[3];
    std::error_code error;
    std::filesystem::create_directories(master, error);
    return Write(master / "descript.txt", "charset,UTF-8\ntype,ghost\nshiori,aosora.dll\n") &&
                   Write(master / "ghost.asproj", "talk.as\n") &&
                   Write(master / "talk.as", ssp::test_support::AosoraGhost(Mebibytes(argv[2])))
               ? 0
               : 2;
  }
  std::fprintf(stderr,
               "usage: ssp_make_script SIZE_MIB OUT\n       ssp_make_script yaya SIZE_MIB FOLDER "
               "[COUNT]\n       ssp_make_script aosora SIZE_MIB FOLDER\n");
  return 2;
}
