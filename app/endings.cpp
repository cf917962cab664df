#include "app/endings.h"

#include <unistd.h>

#include "console/host/write_all.h"

namespace kestrova::app {

int EndWith(console::Ending ending, std::string_view detail) noexcept {
  const console::EndingRule& rule = console::RuleOf(ending);
  if (rule.said == console::Said::kOnStandardError) {
    // Nowhere to say it when standard error fails too: the status still tells.
    console::SayMessage(rule.message, {detail}, [](std::string_view piece) { (void)console::host::WriteAll(STDERR_FILENO, piece); });
  }
  return rule.status;
}

int EndOnFault(const console::HostFault& fault) noexcept {
  const console::FaultEnding ending = console::EndingFor(fault);
  return EndWith(ending.ending, ending.reason);
}

}  // namespace kestrova::app
