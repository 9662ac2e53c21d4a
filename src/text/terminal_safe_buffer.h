// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace bootlens {

// Names, labels and strings read from a disk reach the text the programs print, and a hostile
// disk can put terminal control sequences in them. What passes through this buffer is text a
// terminal only shows: line breaks, tabs, printable ASCII and well-formed UTF-8 go on as they
// are; every other control byte (C0, DEL, the C1 controls U+0080..U+009F) and every byte of
// malformed UTF-8 becomes "\xHH". A sequence split between two writes is held until it is
// whole.
class TerminalSafeBuffer : public std::streambuf {
 public:
  explicit TerminalSafeBuffer(std::streambuf* target);
  ~TerminalSafeBuffer() override;
  TerminalSafeBuffer(const TerminalSafeBuffer&) = delete;
  TerminalSafeBuffer& operator=(const TerminalSafeBuffer&) = delete;

  std::streambuf* Target() const { return target_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Drain();
  void Put(std::string_view bytes);
  void Escape(unsigned char byte);
  void EscapePending();
  void Forward(const char* s, std::streamsize n);

  std::streambuf* target_;
  // Small writes (a padded column is written a character at a time) gather here first.
  std::array<char, 4096> gathered_{};
  std::array<unsigned char, 4> pending_{};  // the start of a UTF-8 sequence not yet whole
  size_t pending_size_ = 0;
  size_t pending_needed_ = 0;
  bool failed_ = false;
};

// `text` as the buffer above passes it on.
std::string TerminalSafeText(std::string_view text);

// Writes a control sequence of the program's own (a progress line's "\r" and erase-to-end)
// to `stream` as it is: past the filter when the stream has one, after what was written before.
void PutTerminalControl(std::ostream& stream, std::string_view sequence);

// Puts a TerminalSafeBuffer between `stream` and its buffer for as long as it lives.
class TerminalSafeStream {
 public:
  explicit TerminalSafeStream(std::ostream& stream);
  ~TerminalSafeStream();
  TerminalSafeStream(const TerminalSafeStream&) = delete;
  TerminalSafeStream& operator=(const TerminalSafeStream&) = delete;

 private:
  std::ostream& stream_;
  TerminalSafeBuffer buffer_;
};

}  // namespace bootlens
