#include "console/numbers/figure_math.h"

namespace kestrova::console {

Running& Running::Divide(const Extended& right) noexcept {
  // A value already not finite has had its fault, an overflow.
  if (fault() == 0 && right.IsZero()) {
    divisionFault_ = value_.IsZero() ? error::kOverflow : error::kDivisionByZero;  // 0/0 is an invalid operation
  }
  value_ = value_ / right;
  return *this;
}

}  // namespace kestrova::console
