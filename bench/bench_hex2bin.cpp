// The Intel HEX reader against objcopy, each as a whole process reading the same generated
// file of 16 MiB of data records (16 bytes a record, an extended linear address record every
// 64 KiB) and writing the binary. bytes_per_second counts the data bytes. The first run of each
// also checks that both wrote the same binary.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t DataBytes = std::size_t{16} << 20;
constexpr std::size_t RecordBytes = 16;

void Record(std::string& text, std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
            std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  unsigned sum = 0;
  auto put = [&](std::uint8_t b) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
    sum += b;
  };
  text += ':';
  put(static_cast<std::uint8_t>(count));
  put(static_cast<std::uint8_t>(address >> 8));
  put(static_cast<std::uint8_t>(address & 0xFF));
  put(type);
  for (std::size_t i = 0; i < count; ++i) put(data[i]);
  put(static_cast<std::uint8_t>(0u - sum));
  text += '\n';
}

struct Files {
  fs::path dir, hex, ours, objcopy;
  std::string reader;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "tq58-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
    hex = dir / "image.hex";
    ours = dir / "ours.bin";
    objcopy = dir / "objcopy.bin";
    reader = (fs::read_symlink("/proc/self/exe").parent_path() / "tq58_hexread").string();

    std::string text;
    text.reserve(DataBytes / RecordBytes * 44 + DataBytes / 65536 * 16);
    std::uint32_t x = 0x12345678;
    std::uint8_t data[RecordBytes];
    for (std::size_t a = 0; a < DataBytes; a += RecordBytes) {
      if (a % 65536 == 0) {
        const std::uint8_t upper[2] = {static_cast<std::uint8_t>(a >> 24),
                                       static_cast<std::uint8_t>(a >> 16)};
        Record(text, 0x04, 0, upper, 2);
      }
      for (std::uint8_t& b : data) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
      }
      Record(text, 0x00, static_cast<std::uint16_t>(a & 0xFFFF), data, RecordBytes);
    }
    text += ":00000001FF\n";
    std::ofstream(hex, std::ios::binary) << text;
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// Runs the program to its end; false unless it exits with 0.
bool RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunBench(benchmark::State& state, const std::vector<std::string>& args) {
  Files& f = TheFiles();
  for (auto _ : state) {
    if (!RunProcess(args)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(DataBytes));
  state.counters["hex_file_MiB"] =
      static_cast<double>(fs::file_size(f.hex)) / static_cast<double>(1 << 20);
}

void BM_Tq58HexReadProcess(benchmark::State& state) {
  Files& f = TheFiles();
  RunBench(state, {f.reader, f.hex.string(), f.ours.string(), std::to_string(DataBytes - 1)});
}

void BM_ObjcopyProcess(benchmark::State& state) {
  Files& f = TheFiles();
  RunBench(state, {"objcopy", "-I", "ihex", "-O", "binary", f.hex.string(), f.objcopy.string()});
  if (fs::exists(f.ours) && Contents(f.ours) != Contents(f.objcopy))
    state.SkipWithError("the two binaries differ");
}

BENCHMARK(BM_Tq58HexReadProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ObjcopyProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
