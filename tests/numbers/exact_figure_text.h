// A slow, plainly exact formatter of figures for checking FormatFigure: the
// figure's binary value m * 2^e is expanded into all of its decimal digits
// with big integers in base 10^9 (m * 2^e when e >= 0, otherwise m * 5^-e
// scaled by 10^e), and the number text is built from those digits as a
// string. It shares no code with the formatter it checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::testing {

class ExactFigureText {
 public:
  ExactFigureText() {
    std::vector<std::uint32_t> power{1};
    for (int e = 0; e <= 104; ++e) {
      powersOfTwo_.push_back(power);
      power = TimesSmall(power, 2);
    }
    power = {1};
    for (int e = 0; e <= 149; ++e) {
      powersOfFive_.push_back(power);
      power = TimesSmall(power, 5);
    }
  }

  // The number text of the figure with these bits.
  std::string operator()(std::uint32_t bits) const {
    const bool signBit = (bits >> 31) != 0;
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (field == 0xFF) {
      const char* word = fraction == 0 ? "#INF" : bits == 0xFFC00000u ? "#IND" : "#NAN";
      std::string text(signBit ? "-1." : " 1.");
      text += word;
      return text;
    }
    if (field == 0 && fraction == 0) return " 0";
    const std::uint32_t m = field == 0 ? fraction : fraction + 0x800000;
    const int e = field == 0 ? -149 : field - 150;
    // value = digits * 10^decimalExponent, exactly
    const std::string all = Decimal(TimesSmall(e >= 0 ? powersOfTwo_[static_cast<std::size_t>(e)]
                                                       : powersOfFive_[static_cast<std::size_t>(-e)],
                                               m));
    const int decimalExponent = e >= 0 ? 0 : e;
    std::string text(signBit ? "-" : " ");
    text += Layout(all, static_cast<int>(all.size()) + decimalExponent);
    return text;
  }

 private:
  static constexpr std::uint32_t kLimb = 1'000'000'000;

  static std::vector<std::uint32_t> TimesSmall(const std::vector<std::uint32_t>& limbs, std::uint32_t factor) {
    std::vector<std::uint32_t> result;
    std::uint64_t carry = 0;
    for (const std::uint32_t limb : limbs) {  // lowest limb first
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      result.push_back(static_cast<std::uint32_t>(t % kLimb));
      carry = t / kLimb;
    }
    while (carry != 0) {
      result.push_back(static_cast<std::uint32_t>(carry % kLimb));
      carry /= kLimb;
    }
    return result;
  }

  static std::string Decimal(const std::vector<std::uint32_t>& limbs) {
    std::string text = std::to_string(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
      const std::string part = std::to_string(*it);
      text.append(9 - part.size(), '0');
      text += part;
    }
    return text;
  }

  // `all` holds every digit of the magnitude, which is 0.all * 10^p.
  static std::string Layout(std::string all, int p) {
    all.resize(std::max<std::size_t>(all.size(), 8), '0');
    std::string seven = all.substr(0, 7);
    if (all[7] >= '5') {  // round half away from zero on the eighth digit alone
      int i = 6;
      while (i >= 0 && seven[static_cast<std::size_t>(i)] == '9') seven[static_cast<std::size_t>(i--)] = '0';
      if (i < 0) {
        seven = "1000000";
        ++p;
      } else {
        ++seven[static_cast<std::size_t>(i)];
      }
    }
    while (seven.back() == '0') seven.pop_back();
    const int n = static_cast<int>(seven.size());
    std::string text;
    if (p > 7 || p - n < -7) {
      const int x = p - 1;
      const int magnitude = x < 0 ? -x : x;
      text += seven[0];
      if (n > 1) {
        text += '.';
        text.append(seven, 1);
      }
      text += 'E';
      text += x < 0 ? '-' : '+';
      text += static_cast<char>('0' + magnitude / 10);
      text += static_cast<char>('0' + magnitude % 10);
    } else if (p >= n) {
      text += seven;
      text.append(static_cast<std::size_t>(p - n), '0');
    } else if (p > 0) {
      text.append(seven, 0, static_cast<std::size_t>(p));
      text += '.';
      text.append(seven, static_cast<std::size_t>(p));
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(-p), '0');
      text += seven;
    }
    return text;
  }

  std::vector<std::vector<std::uint32_t>> powersOfTwo_;
  std::vector<std::vector<std::uint32_t>> powersOfFive_;
};

// Whether a number text stands for a power of ten ("1E+28", " .001"). Seven
// digits cannot tell every figure apart next to one: a figure just above a
// power of ten that is not itself a figure prints as that power, and the
// figure nearest the power may lie below it, where it prints as 9.999999E+27.
// Everywhere else a text read back prints the same text.
inline bool IsPowerOfTenText(std::string_view text) {
  const std::string_view digits = text.substr(1, text.find('E') - 1);
  const std::size_t one = digits.find_first_not_of("0.");
  return one != std::string_view::npos && digits[one] == '1' &&
         digits.find_first_not_of("0.", one + 1) == std::string_view::npos;
}

}  // namespace kestrova::testing
