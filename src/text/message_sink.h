// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

namespace bootlens {

// Shows a modal message box with the text (line breaks start new lines).
using MessageSink = std::function<void(const std::string&)>;

}  // namespace bootlens
