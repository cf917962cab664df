// kestrova: a cost and earnings worksheet for truck owner-operators.
#include "app/endings.h"
#include "app/options.h"
#include "console/console.h"
#include "console/host/tty_host.h"
#include "worksheet/modules.h"

int main(int argc, char** argv) {
  kestrova::console::host::OpenClosedStandardDescriptors();
  if (const auto status = kestrova::app::HandleOptions(argc, argv)) return *status;
  try {
    kestrova::console::host::TtyHost host;
    kestrova::console::Console console(host);
    return console.Run(kestrova::worksheet::KESTROVA);
  } catch (const kestrova::console::HostFault& fault) {
    return kestrova::app::EndOnFault(fault);  // the host is gone: the terminal is given back
  }
}
