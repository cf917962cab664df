// kestrova: a cost and earnings worksheet for truck owner-operators.
#include "app/endings.h"
#include "app/options.h"
#include "console/console.h"
#include "console/host/tty_host.h"
#include "console/results_table.h"
#include "worksheet/modules.h"
#include "worksheet/results_columns.h"

namespace {

// Taking the host by its base type lets one run serve both the plain terminal host and the
// results-table host.
int RunWorksheet(kestrova::console::Host& host) {
  kestrova::console::Console console(host);
  return console.Run(kestrova::worksheet::KESTROVA);
}

}  // namespace

int main(int argc, char** argv) {
  using kestrova::app::Output;
  // Must come first: HandleOptions may already write to standard output or error, and with --csv
  // it tests standard input.
  kestrova::console::host::OpenClosedStandardDescriptors();
  const kestrova::app::Invocation invocation = kestrova::app::HandleOptions(argc, argv);
  if (invocation.status) return *invocation.status;
  const bool table = invocation.output == Output::kResultsTable;
  try {
    kestrova::console::host::TtyHostOptions options;
    options.showScreen = !table;
    // Built inside the try, so unwinding destroys it before the handler writes its message.
    kestrova::console::host::TtyHost host(options);
    if (!table) return RunWorksheet(host);
    // Declared after the host it refers to, so it is destroyed first.
    kestrova::console::ResultsTableHost results(host, kestrova::worksheet::kResultsColumns);
    return RunWorksheet(results);
  } catch (const kestrova::console::HostFault& fault) {
    return kestrova::app::EndOnFault(fault);  // the host is gone: the terminal is given back
  }
}
