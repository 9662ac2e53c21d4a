// How long every command of the report takes on each hostile image, read through the
// image-file backend as a user's run would.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "hostile_images.h"

namespace bootlens {
namespace {

void AllCommands(benchmark::State& state, const test::HostileImage& hostile) {
  const auto path = std::filesystem::temp_directory_path() / "bootlens-bench-hostile.img";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(hostile.bytes.data()),
              static_cast<std::streamsize>(hostile.bytes.size()));
  }
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path.string()}));
  for (auto _ : state) {
    for (int partition = 1; partition <= 4; ++partition) {
      ReportOptions options;
      options.partition = partition;
      options.partition_given = true;
      options.boot_record = true;
      std::ostringstream out;
      std::ostringstream err;
      benchmark::DoNotOptimize(RunReport(options, out, err));
    }
  }
  std::filesystem::remove(path);
}

int RegisterAll() {
  static const auto images = test::HostileImages();
  for (const auto& hostile : images) {
    benchmark::RegisterBenchmark(("all commands/" + hostile.name).c_str(), AllCommands, hostile)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = RegisterAll();

}  // namespace
}  // namespace bootlens

BENCHMARK_MAIN();
