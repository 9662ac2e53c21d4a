// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string_view>

namespace bootlens {

// Writes `bytes` as the file `target`, replacing a file of that name only once the new one is
// complete: the bytes go into a fresh file beside it, are flushed to the disk and then renamed
// over the target. On failure nothing is left behind and a former file is untouched. Returns
// 0 or the errno of the step that failed.
int ReplaceFileWith(const std::filesystem::path& target, std::string_view bytes);

}  // namespace bootlens
