// SPDX-License-Identifier: Apache-2.0
#include "text/terminal_safe_buffer.h"

#include <algorithm>
#include <sstream>

namespace bootlens {
namespace {

// Filters text on its way to another stream buffer. Writes gather in a fixed array; Drain hands
// them to Put, which forwards printable runs and whole UTF-8 sequences and escapes the rest byte
// by byte. pending_ carries an unfinished sequence from one Put to the next, so the array must be
// drained before anything goes round it. Once the target takes fewer bytes than given, failed_
// stays set, and overflow, sync and long writes report it.
bool PassesAsItIs(unsigned char byte) {
  return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t';
}

// How many bytes a sequence starting with `lead` has; 0 for a byte no sequence starts with.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// Whether `byte` may follow `lead` as the sequence's second byte: no overlong forms, no
// surrogates, nothing past U+10FFFF, and no C1 control.
bool SecondByteFits(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xC2:  // past the C1 controls
    case 0xE0:  // past the overlong forms
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

TerminalSafeBuffer::TerminalSafeBuffer(std::streambuf* target) : target_(target) {
  setp(gathered_.data(), gathered_.data() + gathered_.size());
}

TerminalSafeBuffer::~TerminalSafeBuffer() {
  // Gathered bytes go first, since they may complete the pending sequence; what is unfinished
  // after them can never be completed and is escaped.
  Drain();
  EscapePending();
  target_->pubsync();
}

void TerminalSafeBuffer::Forward(const char* s, std::streamsize n) {
  if (n > 0 && target_->sputn(s, n) != n)
    failed_ = true;
}

void TerminalSafeBuffer::Escape(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[4] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
  Forward(text, 4);
}

void TerminalSafeBuffer::EscapePending() {
  for (size_t i = 0; i < pending_size_; ++i)
    Escape(pending_[i]);
  pending_size_ = 0;
  pending_needed_ = 0;
}

void TerminalSafeBuffer::Put(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (pending_size_ == 0) {
      if (PassesAsItIs(byte)) {
        size_t end = i + 1;
        while (end < bytes.size() && PassesAsItIs(static_cast<unsigned char>(bytes[end])))
          ++end;
        Forward(bytes.data() + i, static_cast<std::streamsize>(end - i));
        i = end;
        continue;
      }
      pending_needed_ = SequenceLength(byte);
      if (pending_needed_ == 0) {
        Escape(byte);
      } else {
        pending_[0] = byte;
        pending_size_ = 1;
      }
      ++i;
      continue;
    }
    // Only the second byte's range depends on the lead. After E0h, 80h does not fit: E0h is
    // escaped, then 80h is looked at again and escaped too, as no sequence starts with it.
    const bool fits =
        pending_size_ == 1 ? SecondByteFits(pending_[0], byte) : byte >= 0x80 && byte <= 0xBF;
    if (!fits) {
      // The sequence broke off: its bytes are escaped and this byte starts afresh.
      EscapePending();
      continue;
    }
    pending_[pending_size_++] = byte;
    ++i;
    if (pending_size_ == pending_needed_) {
      Forward(reinterpret_cast<const char*>(pending_.data()),
              static_cast<std::streamsize>(pending_size_));
      pending_size_ = 0;
      pending_needed_ = 0;
    }
  }
}

void TerminalSafeBuffer::Drain() {
  Put(std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
  setp(gathered_.data(), gathered_.data() + gathered_.size());
}

TerminalSafeBuffer::int_type TerminalSafeBuffer::overflow(int_type c) {
  // Draining empties the array, so there is room for c; eof as c asks for the drain alone.
  Drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return failed_ ? traits_type::eof() : traits_type::not_eof(c);
}

std::streamsize TerminalSafeBuffer::xsputn(const char* s, std::streamsize n) {
  // Nothing is forwarded here, so a failure of the target shows only at a later drain.
  if (n <= epptr() - pptr()) {
    std::copy(s, s + n, pptr());
    pbump(static_cast<int>(n));
    return n;
  }
  Drain();
  Put(std::string_view(s, static_cast<size_t>(n)));
  return failed_ ? 0 : n;
}

int TerminalSafeBuffer::sync() {
  Drain();
  // An unfinished sequence stays pending: its next bytes may come with the next write.
  return target_->pubsync() == 0 && !failed_ ? 0 : -1;
}

std::string TerminalSafeText(std::string_view text) {
  std::ostringstream out;
  {
    // The inner scope ends the buffer before the text is taken: its destructor drains the array
    // and escapes a sequence the text breaks off in.
    TerminalSafeBuffer buffer(out.rdbuf());
    buffer.sputn(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return out.str();
}

void PutTerminalControl(std::ostream& stream, std::string_view sequence) {
  stream.flush();
  if (auto* safe = dynamic_cast<TerminalSafeBuffer*>(stream.rdbuf())) {
    safe->Target()->sputn(sequence.data(), static_cast<std::streamsize>(sequence.size()));
    safe->Target()->pubsync();
    return;
  }
  stream << sequence;
}

TerminalSafeStream::TerminalSafeStream(std::ostream& stream)
    : stream_(stream), buffer_(stream.rdbuf()) {
  stream_.rdbuf(&buffer_);
}

TerminalSafeStream::~TerminalSafeStream() {
  // Flushed while the filter is still in place; the stream then has its old buffer back before
  // buffer_ is destroyed.
  stream_.flush();
  stream_.rdbuf(buffer_.Target());
}

}  // namespace bootlens
