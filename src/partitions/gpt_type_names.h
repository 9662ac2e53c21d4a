// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// The name of a well-known GPT partition type from its canonical lower-case GUID text;
// empty for a type the table does not know.
std::string GptTypeName(const std::string& type_guid_text);

}  // namespace bootlens
