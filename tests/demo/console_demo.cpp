// console_demo: short scripted scenes of console operations on the real
// terminal host, for the end-to-end tests and the terminal benchmarks.
// argv[1] names the scene. Most scenes end with an any-key wait, so that a
// test can look at the screen while the program is still running.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/host/tty_host.h"

namespace {

using kestrova::console::Console;

void WaitForAnyKey(Console& console) {
  while (console.PollKey().empty()) {
  }
}

std::string KeyCodes(kestrova::console::KeyText key) {
  std::string codes = "Key";
  for (char c : key.view()) {
    codes += ' ';
    codes += std::to_string(static_cast<unsigned char>(c));
  }
  return codes;
}

// A small frame in the box-drawing characters of the worksheet panel.
void Frame(Console& console) {
  console.ClearScreen();
  console.Locate(2, 3);
  console.WriteText("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");  // top: double corners and line
  console.Locate(3, 3);
  console.WriteText("\xBA Box  \xBA");                    // double sides
  console.Locate(4, 3);
  console.WriteText("\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xB6");  // single rule joining the double sides
  console.Locate(5, 3);
  console.WriteText("\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC");  // bottom
  WaitForAnyKey(console);
}

void Colours(Console& console) {
  console.SetColor(14, 6, 6);
  console.ClearScreen();
  console.Locate(12, 33);
  console.WriteText("Yellow on brown");
  WaitForAnyKey(console);
}

// Row 25 written first, then enough lines to scroll rows 1 to 24 seven
// times, in white on blue so that the scrolled-in row shows its colours.
void Scroll(Console& console) {
  console.ClearScreen();
  console.Locate(25, 1);
  console.PrintText("Row 25 stays put");
  console.SetColor(15, 1, 0);
  console.Locate(1, 1);
  for (int line = 1; line <= 30; ++line) console.PrintText("Line " + std::to_string(line));
  WaitForAnyKey(console);
}

// An overflow with the cursor on row 5: the report goes on row 6 and the end
// pause on row 8.
void Fatal(Console& console) {
  console.ClearScreen();
  console.PrintText("Working out the results");
  console.Locate(5, 1);
  const Console::ModuleScope module(console, {"DOMATH  ", 4});
  kestrova::console::RaiseError(kestrova::console::error::kOverflow);
}

void Question(Console& console) {
  console.ClearScreen();
  console.Locate(12, 21);
  std::string answer;
  console.InputText("Color or Monochrome? (C/M Then press enter)", answer);
  console.PrintText("Answer [" + answer + "]");
  WaitForAnyKey(console);
}

// The worksheet's prompt line: room for a long answer on one row.
void Answer(Console& console) {
  console.ClearScreen();
  console.Locate(4, 7);
  std::string answer;
  console.InputText("Answer? ", answer);
  console.PrintText("Answer [" + answer + "]");
  WaitForAnyKey(console);
}

void Number(Console& console) {
  console.ClearScreen();
  console.Locate(4, 7);
  float figure = 0;
  console.InputNumber("Miles per week? ", figure);
  console.WriteText("Figure");
  console.PrintNumber(figure);
  WaitForAnyKey(console);
}

// Shows the codes of each polled key, numbered, alone on row 1, until q.
void Keys(Console& console) {
  console.ClearScreen();
  console.PrintText("Press keys, q ends");
  for (int count = 1;; ++count) {
    kestrova::console::KeyText key;
    while ((key = console.PollKey()).empty()) {
    }
    console.ClearScreen();
    console.PrintText(std::to_string(count) + ": " + KeyCodes(key));
    if (key.view() == "q") return;
  }
}

void Poll(Console& console) {
  console.ClearScreen();
  console.PrintText("Waiting for a key");
  WaitForAnyKey(console);
}

void Bell(Console& console) {
  console.ClearScreen();
  console.PrintText("Bell");
  console.Beep();
  WaitForAnyKey(console);
}

struct Scene {
  std::string_view name;
  void (*run)(Console&);
};

constexpr std::array kScenes{
    Scene{"frame", Frame},   Scene{"colours", Colours}, Scene{"scroll", Scroll}, Scene{"fatal", Fatal},
    Scene{"question", Question}, Scene{"answer", Answer}, Scene{"number", Number}, Scene{"keys", Keys},
    Scene{"poll", Poll},     Scene{"bell", Bell},
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view wanted = argc > 1 ? argv[1] : "";
  for (const Scene& scene : kScenes) {
    if (scene.name != wanted) continue;
    try {
      kestrova::console::host::TtyHost host;
      Console console(host);
      return console.Run(scene.run);
    } catch (const kestrova::console::HostFault& fault) {
      const auto ending = kestrova::console::EndingFor(fault);
      const auto& rule = kestrova::console::RuleOf(ending.ending);
      kestrova::console::SayMessage(rule.message, {ending.reason}, [](std::string_view piece) {
        std::fwrite(piece.data(), 1, piece.size(), stderr);
      });
      return rule.status;
    }
  }
  std::fputs("usage: console_demo SCENE\nscenes:", stderr);
  for (const Scene& scene : kScenes) std::fprintf(stderr, " %.*s", static_cast<int>(scene.name.size()), scene.name.data());
  std::fputs("\n", stderr);
  return 2;
}
