// The page's side of page.h, reached through the object the page's script
// hands to the module as `kestrovaPage`. A wait unwinds the WebAssembly stack
// (Asyncify) and resumes it when the page's promise settles, so the browser
// stays responsive while the worksheet waits for a key.
#include "console/host/web/page.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, kestrova_write_display, (const char* bytes, std::size_t size), {
  Module.kestrovaPage.writeDisplay(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(std::size_t, kestrova_take_input, (char* bytes, std::size_t capacity), {
  const taken = Module.kestrovaPage.takeInput(capacity);
  HEAPU8.set(taken, bytes);
  return taken.length;
});

EM_ASYNC_JS(void, kestrova_wait_for_input, (double millis), {
  await Module.kestrovaPage.waitForInput(millis);
});

EM_JS(void, kestrova_discard_input, (), {
  Module.kestrovaPage.discardInput();
});

EM_JS(void, kestrova_write_transcript, (const char* bytes, std::size_t size), {
  Module.kestrovaPage.writeTranscript(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, kestrova_write_error, (const char* bytes, std::size_t size), {
  if (Module.kestrovaPage.writeError) Module.kestrovaPage.writeError(HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

namespace kestrova::console::host::page {

void WriteDisplay(std::string_view bytes) { kestrova_write_display(bytes.data(), bytes.size()); }

std::size_t TakeInput(char* bytes, std::size_t capacity) { return kestrova_take_input(bytes, capacity); }

void WaitForInput(std::chrono::milliseconds timeout) {
  kestrova_wait_for_input(static_cast<double>(timeout.count()));
}

void DiscardInput() { kestrova_discard_input(); }

void Sleep(std::chrono::milliseconds duration) {
  emscripten_sleep(static_cast<unsigned>(duration.count()));
}

void WriteTranscript(std::string_view bytes) { kestrova_write_transcript(bytes.data(), bytes.size()); }

void WriteError(std::string_view line) { kestrova_write_error(line.data(), line.size()); }

}  // namespace kestrova::console::host::page
