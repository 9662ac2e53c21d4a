// SPDX-License-Identifier: Apache-2.0
#include "text/message_text.h"

namespace bootlens {

// Shortens "\r\n" to "\n" before turning lone "\r" into "\n"; the other order would double the
// breaks.
std::string MessageLineBreaks(std::string text) {
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos;)
    text.erase(pos, 1);
  for (char& c : text) {
    if (c == '\r')
      c = '\n';
  }
  return text;
}

}  // namespace bootlens
