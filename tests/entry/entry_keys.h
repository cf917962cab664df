// Key scripts for the line entry tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "tests/support/memory_host.h"

namespace kestrova::console::entry_test {

using testing::MemoryHost;

inline constexpr Key kEnter = Key::Char(13);
inline constexpr Key kEsc = Key::Char(27);
inline constexpr Key kBackspace = Key::Char(8);
inline constexpr Key kTab = Key::Char(9);
inline constexpr Key kCtrlC = Key::Char(3);
inline constexpr Key kLeft = Key::Scan(scan::kLeft);
inline constexpr Key kRight = Key::Scan(scan::kRight);
inline constexpr Key kUp = Key::Scan(scan::kUp);
inline constexpr Key kHome = Key::Scan(scan::kHome);
inline constexpr Key kEnd = Key::Scan(scan::kEnd);
inline constexpr Key kDel = Key::Scan(scan::kDel);
inline constexpr Key kIns = Key::Scan(scan::kIns);
inline constexpr Key kCtrlLeft = Key::Scan(scan::kCtrlLeft);
inline constexpr Key kCtrlRight = Key::Scan(scan::kCtrlRight);
inline constexpr Key kCtrlEnd = Key::Scan(scan::kCtrlEnd);
inline constexpr Key kF1 = Key::Scan(scan::kF1);

constexpr Key Ctrl(char letter) { return Key::Char(static_cast<std::uint8_t>(letter - '@')); }

// Text pieces, one key per character, and single keys, in order.
struct Keys {
  Keys(std::initializer_list<std::variant<std::string_view, Key>> pieces) {
    for (const auto& piece : pieces) {
      if (const auto* text = std::get_if<std::string_view>(&piece)) {
        for (char c : *text) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
      } else {
        keys.push_back(std::get<Key>(piece));
      }
    }
  }
  std::vector<Key> keys;
};

// Each key is typed only once the program waits for it, so no key is ever
// waiting ahead of the one being handled.
inline void TypeOneByOne(MemoryHost& host, std::vector<Key> keys) {
  auto pending = std::make_shared<std::vector<Key>>(std::move(keys));
  auto next = std::make_shared<std::size_t>(0);
  host.onWait = [pending, next](MemoryHost& h) {
    if (*next < pending->size()) h.typed.push_back((*pending)[(*next)++]);
  };
}

// A row without its trailing blanks.
inline std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace kestrova::console::entry_test
