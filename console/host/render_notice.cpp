// The notice a window too small for the grid shows instead of it.
#include <algorithm>
#include <array>
#include <string_view>

#include "console/host/render.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {
namespace {

// Each paragraph starts a row; words wrap at the window's width.
constexpr std::array<std::string_view, 2> kNotice = {
    "This window is too small.",
    "Please make it at least 80 columns by 23 rows.",
};

// Greedy word wrap of one paragraph into rows of at most `width` columns; a
// word longer than that is cut.
template <typename EmitRow>
void WrapWords(std::string_view text, std::size_t width, EmitRow emit) {
  while (!text.empty()) {
    std::size_t length = std::min(width, text.size());
    if (length < text.size()) {
      const std::size_t space = text.rfind(' ', length);
      if (space != std::string_view::npos && space > 0) length = space;
    }
    emit(text.substr(0, length));
    text.remove_prefix(length);
    while (text.starts_with(' ')) text.remove_prefix(1);
  }
}

}  // namespace

bool Renderer::tooSmall() const noexcept {
  return size_.rows < kMinimumSize.rows || size_.columns < kMinimumSize.columns;
}

void Renderer::DrawNotice(std::string& out) {
  render_detail::AppendModes(out);
  out += "\x1b[m\x1b[r\x1b[2J";
  int rows = 0;
  for (const std::string_view paragraph : kNotice) {
    WrapWords(paragraph, static_cast<std::size_t>(size_.columns), [this, &rows, &out](std::string_view line) {
      if (rows == size_.rows) return;
      if (rows > 0) out += "\r\n";
      out += line;
      ++rows;
    });
  }
  ForgetCursor();
  modes_.regionBottom = size_.rows;
  modes_.cursorVisible = Known::kNo;
  shown_.what = Shows::kNotice;
  shown_.anything = true;
  shown_.lowestUsedRow = rows;
}

}  // namespace kestrova::console::host
