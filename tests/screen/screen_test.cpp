#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/errors.h"

namespace kestrova::console {
namespace {

TEST(Screen, PlaceholderBuilds) {
  Screen screen;
  screen.ClearScreen();
  EXPECT_EQ(screen.row(), 1);
}

}  // namespace
}  // namespace kestrova::console
