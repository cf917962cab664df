// Bytes on their way to redirected standard output. In a batch run (input and
// output both redirected) they are gathered here and handed to the host a few
// kilobytes at a time instead of one call per piece of text; they go on before
// the program waits for input and when it ends, so a reader at the other end
// of a pipe sees every prompt before it is asked to answer. Otherwise each
// piece goes to the host at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/host.h"

namespace kestrova::console {

class OutputBuffer {
 public:
  OutputBuffer(Host& host, bool gather) noexcept : host_(host), gather_(gather) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (gather_ && bytes.size() <= kSize - length_) {
      std::memcpy(bytes_.data() + length_, bytes.data(), bytes.size());
      length_ += bytes.size();
      return;
    }
    Flush();
    host_.WriteStdout(bytes);
  }

  // Hands what is gathered to the host.
  void Flush() {
    if (length_ == 0) return;
    const std::size_t length = length_;
    length_ = 0;
    host_.WriteStdout({bytes_.data(), length});
  }

 private:
  static constexpr std::size_t kSize = 4096;

  Host& host_;
  const bool gather_;
  std::array<char, kSize> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace kestrova::console
