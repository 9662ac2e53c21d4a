// SPDX-License-Identifier: Apache-2.0
// How long every command of the report takes on each hostile image, read through the
// image-file backend as a user's run would.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "test_disk_image.h"

namespace bootlens {
namespace {

void AllCommands(benchmark::State& state, const test::HostileImage& hostile) {
  const auto path = std::filesystem::temp_directory_path() / "bootlens-bench-hostile.img";
  test::WriteImage(path, hostile.bytes);
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path.string()}));
  for (auto _ : state)
    benchmark::DoNotOptimize(test::RunEveryPartitionReport());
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
