// Runs a fuzz target over files and folders of inputs, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
// Returns 1 only when the file cannot be opened. A target that aborts ends the whole run, so the
// files after it are not replayed and no totals are printed.
int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return 1;
  }
  // Read as raw bytes; an empty file still runs the target, with size 0.
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int inputs = 0, failures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      // Subfolders are not entered: they are no regular files, so they are skipped and not
      // counted.
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) {
          failures += RunFile(entry.path());
          ++inputs;
        }
    } else {
      failures += RunFile(arg);
      ++inputs;
    }
  }
  // Failures here are unreadable files; without arguments this prints zeros and the exit code is
  // 0.
  std::printf("%d passed, %d failed\n", inputs - failures, failures);
  return failures == 0 ? 0 : 1;
}
