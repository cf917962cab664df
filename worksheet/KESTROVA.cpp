// The main driver: asks colour or monochrome, runs one analysis, and asks
// whether to run another.
#include <string>
#include <string_view>

#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

using console::Console;

// Asks a question on a cleared screen; the answer starts out empty.
void Ask(Console& console, int row, int column, std::string_view prompt, std::string& answer) {
  answer.clear();
  console.ClearScreen();
  console.Locate(row, column);
  console.InputText(prompt, answer);
}

// Until the answer is C or M; a colour display gets yellow on brown.
void ChooseDisplay(Console& console, std::string& answer) {
  for (;;) {
    Ask(console, 12, 21, "Color or Monochrome? (C/M Then press enter)", answer);
    if (answer == "M" || answer == "m") return;
    if (answer == "C" || answer == "c") {
      console.SetTextMode(0);
      console.SetColor(14, 6, 6);
      return;
    }
    console.ReportRefused("is neither C nor M");
    console.Beep();
  }
}

// Until the answer is Y or N; asked again without the bell.
bool AnotherAnalysis(Console& console, std::string& answer) {
  for (;;) {
    Ask(console, 12, 20, "Perform another (Y/N Then press enter):", answer);
    if (answer == "Y" || answer == "y") return true;
    if (answer == "N" || answer == "n") return false;
    console.ReportRefused("is neither Y nor N");
  }
}

}  // namespace

void KESTROVA(Console& console) {
  Console::ModuleScope scope(console, kKestrovaModule);
  std::string answer;
  do {
    ChooseDisplay(console, answer);
    DISP(console);
    INPUTNUM(console);
  } while (AnotherAnalysis(console, answer));
  console.SetColor(7, 0, 0);
  console.ClearScreen();
  console.EndProgram();
}

}  // namespace kestrova::worksheet
