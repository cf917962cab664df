// What the web host asks of the page around it: the terminal widget's
// display and the keys typed into it, and the transcript of a run from an
// answer file. The page's script (web/src/) answers these calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace kestrova::console::host::page {

// Bytes for the widget, as a terminal would be sent them.
void WriteDisplay(std::string_view bytes);

// Moves up to `capacity` of the bytes typed into the widget into `bytes`;
// returns how many.
std::size_t TakeInput(char* bytes, std::size_t capacity);

// Hands control back to the browser until bytes are typed or `timeout` has
// passed (a negative one waits as long as it takes).
void WaitForInput(std::chrono::milliseconds timeout);

// Drops the bytes typed and not yet taken.
void DiscardInput();

// Hands control back to the browser for `duration`.
void Sleep(std::chrono::milliseconds duration);

// Bytes of redirected standard output: the transcript the page offers for download.
void WriteTranscript(std::string_view bytes);

// A line of standard error (its line end included), for the page to show.
void WriteError(std::string_view line);

}  // namespace kestrova::console::host::page
