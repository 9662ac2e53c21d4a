// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace bootlens {

// A buffer for reads, page-aligned: the kernel copies into a buffer that is not at about a
// third of the speed (a 512 MiB copy took 430 ms instead of 265 ms). It only grows.
class AlignedBuffer {
 public:
  // `size` bytes of it; what they held before is not kept when it grows.
  std::span<uint8_t> Bytes(size_t size) {
    if (size > capacity_) {
      const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
      bytes_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded)));
      if (!bytes_) {
        capacity_ = 0;
        throw std::bad_alloc();
      }
      capacity_ = rounded;
    }
    return {bytes_.get(), size};
  }

 private:
  static constexpr size_t kAlignment = 4096;
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  size_t capacity_ = 0;
};

}  // namespace bootlens
