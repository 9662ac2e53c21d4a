// SPDX-License-Identifier: Apache-2.0
// How long the disk map takes: `--map` on each hostile image, read through the image-file
// backend as a user's run would, and on a GPT disk of 128 entries beside `sgdisk -p` on the
// same disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "cli/options.h"
#include "cli/report.h"
#include "diskio/drive_catalogue.h"
#include "hostile_images.h"
#include "test_disk_image.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

int MapReport() {
  ReportOptions options;
  options.map = true;
  std::ostringstream out;
  std::ostringstream err;
  return RunReport(options, out, err);
}

void MapOfHostileImage(benchmark::State& state, const test::HostileImage& hostile) {
  const auto path = fs::temp_directory_path() / "bootlens-bench-map.img";
  test::WriteImage(path, hostile.bytes);
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({path.string()}));
  for (auto _ : state)
    benchmark::DoNotOptimize(MapReport());
  fs::remove(path);
}

// The GPT sample disk, made once by its script beside the benchmark's sources.
std::string GptSample() {
  static const std::string path = [] {
    const auto image = fs::temp_directory_path() / "bootlens-bench-gpt.img";
    const std::string command = std::string(BOOTLENS_SOURCE_DIR) +
                                "/scripts/make-gpt-sample-image '" + image.string() + "'";
    return std::system(command.c_str()) == 0 ? image.string() : std::string();
  }();
  return path;
}

void MapOfGptSample(benchmark::State& state) {
  if (GptSample().empty()) {
    state.SkipWithError("the GPT sample disk could not be made");
    return;
  }
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({GptSample()}));
  for (auto _ : state)
    benchmark::DoNotOptimize(MapReport());
}

void SgdiskOfGptSample(benchmark::State& state) {
  if (GptSample().empty()) {
    state.SkipWithError("the GPT sample disk could not be made");
    return;
  }
  const std::string command = "sgdisk -p '" + GptSample() + "' >/dev/null";
  for (auto _ : state)
    benchmark::DoNotOptimize(std::system(command.c_str()));
}

int RegisterAll() {
  static const auto images = test::HostileImages();
  for (const auto& hostile : images) {
    benchmark::RegisterBenchmark(("map/" + hostile.name).c_str(), MapOfHostileImage, hostile)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("map/GPT of 128 entries, 8 file systems", MapOfGptSample)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sgdisk -p/GPT of 128 entries, 8 file systems", SgdiskOfGptSample)
      ->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = RegisterAll();

}  // namespace
}  // namespace bootlens
