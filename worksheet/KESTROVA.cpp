// The main driver: asks colour or monochrome, runs one analysis, and asks
// whether to run another.
#include <string>

#include "worksheet/modules.h"

namespace kestrova::worksheet {
namespace {

enum class Display { kColour, kMonochrome, kUnknown };

Display AskDisplay(console::Console& console, std::string& answer) {
  console.ClearScreen();
  answer.clear();
  console.Locate(12, 21);
  console.InputText("Color or Monochrome? (C/M Then press enter)", answer);
  if (answer == "M" || answer == "m") return Display::kMonochrome;
  if (answer == "C" || answer == "c") return Display::kColour;
  return Display::kUnknown;
}

enum class Another { kYes, kNo, kUnknown };

Another AskAnother(console::Console& console, std::string& answer) {
  answer.clear();
  console.ClearScreen();
  console.Locate(12, 20);
  console.InputText("Perform another (Y/N Then press enter):", answer);
  if (answer == "Y" || answer == "y") return Another::kYes;
  if (answer == "N" || answer == "n") return Another::kNo;
  return Another::kUnknown;
}

}  // namespace

void KESTROVA(console::Console& console) {
  console::Console::ModuleScope scope(console, kKestrovaModule);
  std::string answer;
  for (;;) {
    Display display;
    while ((display = AskDisplay(console, answer)) == Display::kUnknown) console.Beep();
    if (display == Display::kColour) {
      console.SetTextMode(0);
      console.SetColor(14, 6, 6);
    }

    DISP(console);
    INPUTNUM(console);

    Another another;
    while ((another = AskAnother(console, answer)) == Another::kUnknown) {
    }
    if (another == Another::kNo) break;
  }
  console.SetColor(7, 0, 0);
  console.ClearScreen();
  console.EndProgram();
}

}  // namespace kestrova::worksheet
