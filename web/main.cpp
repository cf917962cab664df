// The worksheet's entry points for the web page. The page calls one per run,
// so a new run starts without reloading the module; each returns the exit
// status the program would end with.
#include <emscripten.h>

#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "console/host/web/web_host.h"
#include "console/results_table.h"
#include "worksheet/modules.h"
#include "worksheet/results_columns.h"

namespace {

int RunWorksheet(kestrova::console::Host& host) {
  kestrova::console::Console console(host);
  return console.Run(kestrova::worksheet::KESTROVA);
}

int RunWorksheet(const kestrova::console::host::WebHostOptions& options) {
  kestrova::console::host::WebHost host(options);
  return RunWorksheet(host);
}

}  // namespace

extern "C" {

// The worksheet in the page's terminal widget.
EMSCRIPTEN_KEEPALIVE int kestrova_run_terminal() { return RunWorksheet({}); }

// The worksheet with its keys from an answer file; the transcript goes to the page.
EMSCRIPTEN_KEEPALIVE int kestrova_run_answers(const char* bytes, std::size_t size) {
  return RunWorksheet({.answersFromFile = true, .answers = std::string_view(bytes, size)});
}

// The same run writing the table of results (kestrova --csv) in place of the transcript.
EMSCRIPTEN_KEEPALIVE int kestrova_run_answers_table(const char* bytes, std::size_t size) {
  kestrova::console::host::WebHost host({.answersFromFile = true, .answers = std::string_view(bytes, size)});
  kestrova::console::ResultsTableHost table(host, kestrova::worksheet::kResultsColumns);
  return RunWorksheet(table);
}
}
