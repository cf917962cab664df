#include "console/transcript.h"

#include <algorithm>
#if defined(__SSE2__) && !KESTROVA_EXACT_ONLY
#include <emmintrin.h>
#endif

namespace kestrova::console {
namespace {

bool IsLineEnd(char c) noexcept { return c == '\r' || c == '\n'; }

// Whether `text` holds a carriage return or a line feed: std::any_of with
// IsLineEnd, which it must equal (and is, in the exact-only build). This
// runs for every text written, and most hold neither: sixteen bytes are
// looked at per step where the processor allows, the last sixteen read
// again in part rather than byte by byte.
bool HasLineEnd(std::string_view text) noexcept {
#if defined(__SSE2__) && !KESTROVA_EXACT_ONLY
  constexpr std::size_t kBlock = 16;
  if (text.size() >= kBlock) {
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const auto holds = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, carriageReturn), _mm_cmpeq_epi8(block, lineFeed))) != 0;
    };
    for (std::size_t at = 0; at + kBlock <= text.size(); at += kBlock) {
      if (holds(text.data() + at)) return true;
    }
    return holds(text.data() + text.size() - kBlock);
  }
#endif
  return std::any_of(text.begin(), text.end(), IsLineEnd);
}

}  // namespace

Transcript::Transcript(Host& host) noexcept : host_(host) {
  const OutputSink sink = host.StdoutSink();
  if (sink.end == nullptr) return;
  room_ = sink.bytes;
  capacity_ = sink.capacity;
  end_ = sink.end;
}

void Transcript::Write(std::string_view text) {
  Append(text);
  if (!HasLineEnd(text)) {
    column_ += static_cast<int>(text.size());
    return;
  }
  const std::size_t lineEnd = text.rfind('\r');
  if (lineEnd != std::string_view::npos) {
    column_ = 1;
    text.remove_prefix(lineEnd + 1);
  }
  column_ += static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '\n'; }));
}

void Transcript::PrintLines(std::string_view block) {
  if (block.empty()) return;
  Fit(static_cast<int>(block.find("\r\n")));
  Append(block);
  column_ = 1;
}

}  // namespace kestrova::console
