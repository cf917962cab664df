// The colours the renderer sends: each display attribute as a pen, and the
// shortest SGR sequence that takes the terminal's pen to it.
#include <array>
#include <string>

#include "console/host/pc_palette.h"
#include "console/host/render.h"
#include "console/host/render_detail.h"

namespace kestrova::console::host {

using render_detail::AppendNumber;
using render_detail::IsPlainPair;

namespace {

// The display's colour numbers are in the PC order (blue before red); SGR's
// are in the ANSI order.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Renderer::Pen Renderer::PenFor(std::uint8_t attr) const noexcept {
  Pen pen;
  pen.blink = (attr & 0x80) != 0;
  if (IsPlainPair(attr)) return pen;
  pen.foreground = attr & 0x0F;
  pen.background = (attr >> 4) & 0x07;
  pen.bold = traits_.colours == ColourKind::kEight && pen.foreground >= 8;
  return pen;
}

namespace {

// The SGR parameters that select a colour of the display (-1: the
// terminal's default) as the foreground, or with `background` as the background.
void AppendColour(int colour, bool background, ColourKind kind, std::string& params) {
  const int base = background ? 40 : 30;
  if (colour < 0) {
    AppendNumber(base + 9, params);
    return;
  }
  const auto index = static_cast<std::size_t>(colour);
  switch (kind) {
    case ColourKind::kDirect: {
      const Rgb rgb = kPcPalette[index];
      AppendNumber(base + 8, params);
      params += ";2;";
      AppendNumber(rgb.red, params);
      params += ';';
      AppendNumber(rgb.green, params);
      params += ';';
      AppendNumber(rgb.blue, params);
      return;
    }
    case ColourKind::kNearest256:
      AppendNumber(base + 8, params);
      params += ";5;";
      AppendNumber(kPcPalette256[index], params);
      return;
    case ColourKind::kEight:
      AppendNumber(base + kAnsiColour[index % 8], params);
      return;
    case ColourKind::kSixteen:
      AppendNumber((colour < 8 ? base : base + 60) + kAnsiColour[index % 8], params);
      return;
  }
}

// Eight colours show 6 and 14 alike as foregrounds, told apart by bold.
constexpr bool SameForeground(int a, int b, ColourKind kind) noexcept {
  if (kind != ColourKind::kEight || a < 0 || b < 0) return a == b;
  return a % 8 == b % 8;
}

}  // namespace

std::string Renderer::SgrTo(const Pen& to) const {
  const ColourKind kind = traits_.colours;
  // The parameters that take the pen `from` to `to`.
  auto changes = [kind, &to](const Pen& from) {
    std::string params;
    auto add = [&params](int code) {
      if (!params.empty()) params += ';';
      AppendNumber(code, params);
    };
    auto colour = [&params, kind](int number, bool background) {
      if (!params.empty()) params += ';';
      AppendColour(number, background, kind, params);
    };
    if (from.bold != to.bold) add(to.bold ? 1 : 22);
    if (!SameForeground(from.foreground, to.foreground, kind)) colour(to.foreground, false);
    if (from.background != to.background) colour(to.background, true);
    if (from.blink != to.blink) add(to.blink ? 5 : 25);
    return params;
  };
  // From a reset, which also serves when the pen is not known, or from the pen.
  const std::string fromReset = changes(Pen{});
  std::string best = fromReset.empty() ? "\x1b[m" : "\x1b[0;" + fromReset + "m";
  if (modes_.penKnown) {
    const std::string params = changes(modes_.pen);
    if (params.size() + 3 < best.size()) best = "\x1b[" + params + "m";
  }
  return best;
}

[[gnu::hot]] void Renderer::AppendSgr(const Pen& want, bool blankOnly, std::string& out) {
  if (modes_.penKnown && (blankOnly ? modes_.pen.background == want.background : modes_.pen == want)) return;
  Pen after = want;
  std::string bytes = SgrTo(want);
  if (blankOnly) {
    // A blank needs only its background. The characters around it mostly
    // share its colours, though, and taking them all now costs one more
    // parameter, the foreground colour in whatever form the terminal takes
    // it, instead of a sequence of its own later. Bold or blink too is more.
    Pen background = modes_.penKnown ? modes_.pen : Pen{};
    background.background = want.background;
    if (background.bold != want.bold || background.blink != want.blink) {
      bytes = SgrTo(background);
      after = background;
    }
  }
  out += bytes;
  modes_.pen = after;
  modes_.penKnown = true;
}

}  // namespace kestrova::console::host
