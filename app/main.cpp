// kestrova: a cost and earnings worksheet for truck owner-operators.
#include "console/console.h"
#include "console/host/tty_host.h"
#include "worksheet/modules.h"

int main() {
  kestrova::console::host::OpenClosedStandardDescriptors();
  kestrova::console::host::TtyHost host;
  kestrova::console::Console console(host);
  return console.Run(kestrova::worksheet::KESTROVA);
}
