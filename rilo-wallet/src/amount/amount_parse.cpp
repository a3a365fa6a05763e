/*
 * Turns typed amounts and durations into integers, and amounts back into short text. An amount is
 * split into its number and a lower-case unit, and the unit picks the whole-pulse or the coin
 * reading. Both readings end in one string of digits for the 128-bit decimal parser, so no
 * floating point is involved and no pulse is lost to rounding. Durations are read part by part
 * into a running total in seconds. Failures come back as text quoting the whole input.
 */
#include "amount/amount_parse.hpp"

#include <cctype>

#include "rilo/state/amount.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

constexpr std::size_t RILO_DECIMALS = 12;

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool all_digits(std::string_view text) {
  // Empty text is refused here, which is also what makes ".5" and "5." invalid amounts.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Splits "1.5 rilo" into number "1.5" and unit "rilo" (lower case, spaces between allowed).
void split_unit(std::string_view text, std::string_view& number, std::string& unit) {
  // Walks back over the trailing letters: "1.5 rilo" leaves the unit "rilo" and "1.5 ", whose
  // trailing space is then dropped. Spaces before the number stay and fail the digit check later.
  std::size_t end = text.size();
  while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1]))) --end;
  unit = lower(text.substr(end));
  number = text.substr(0, end);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
}

// `digits` is the number without its unit; `input` is the full text, used only in the messages.
// "1.5 pulse" fails here, because the point is not a digit.
Result<u128, std::string> parse_pulse_integer(std::string_view digits, std::string_view input) {
  if (!all_digits(digits)) {
    return make_err("invalid amount '" + std::string(input) +
                    "': pulse must be a whole number of digits");
  }
  auto value = wire::parse_u128_decimal(digits);
  if (!value) return make_err("invalid amount '" + std::string(input) + "': too large");
  return *value;
}

Result<u128, std::string> parse_coins(std::string_view number, std::string_view input) {
  const std::string bad = "invalid amount '" + std::string(input) + "': ";
  const std::size_t dot = number.find('.');
  std::string_view whole = number.substr(0, dot);
  // Without a point the fraction is empty, which is allowed; with a point it must hold at least
  // one digit.
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : number.substr(dot + 1);
  if (!all_digits(whole) || (dot != std::string_view::npos && !all_digits(fraction))) {
    return make_err(bad + "expected digits with an optional decimal point, like 1.5");
  }
  // This must come before the padding below, where a longer fraction would make the unsigned
  // subtraction wrap around.
  if (fraction.size() > RILO_DECIMALS) {
    return make_err(bad + "at most 12 decimals (1 pulse = 0.000000000001 RILO)");
  }
  // Joining both parts and padding the fraction to 12 digits multiplies by 10^12: "1.5" becomes
  // "1", "5" and eleven zeros, which is 1500000000000 pulse.
  std::string digits(whole);
  digits.append(fraction);
  digits.append(RILO_DECIMALS - fraction.size(), '0');
  auto value = wire::parse_u128_decimal(digits);
  if (!value) return make_err(bad + "too large");
  return *value;
}

}  // namespace

Result<u128, std::string> parse_amount(std::string_view text) {
  std::string_view number;
  std::string unit;
  split_unit(text, number, unit);
  if (number.empty()) return make_err("invalid amount '" + std::string(text) + "': no number");
  if (unit == "pulse" || unit == "p") return parse_pulse_integer(number, text);
  // A bare number means coins, so "5" is 5 RILO and not 5 pulse.
  if (unit.empty() || unit == "rilo") return parse_coins(number, text);
  return make_err("invalid amount '" + std::string(text) + "': unknown unit '" + unit +
                  "' (use RILO or pulse)");
}

// Each turn of the loop reads digits and then a unit letter: "1h30m" adds 3600 and then 30 * 60 =
// 1800, giving 5400.
Result<std::uint64_t, std::string> parse_duration(std::string_view text) {
  const std::string bad = "invalid duration '" + std::string(text) + "': ";
  if (text.empty()) return make_err(bad + "empty");
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return make_err(bad + "expected a number like 90s, 15m, 2h or 7d");
    auto count = wire::parse_u64_decimal(text.substr(start, i - start));
    if (!count) return make_err(bad + "too large");
    std::uint64_t unit = 1;
    if (i < text.size()) {
      switch (text[i]) {
        case 's':
          unit = 1;
          break;
        case 'm':
          unit = 60;
          break;
        case 'h':
          unit = 3600;
          break;
        case 'd':
          unit = 86400;
          break;
        default:
          return make_err(bad + "units are s, m, h and d");
      }
      ++i;
    } else if (start != 0) {
      // A number at the end without a unit counts as seconds only when it is the whole text: "90"
      // passes, "1h30" does not.
      return make_err(bad + "every part after the first needs a unit");
    }
    // Dividing the room that is left by the unit tests for overflow before the multiplication and
    // the addition, so neither can wrap.
    if (*count > (UINT64_MAX - total) / unit) return make_err(bad + "too large");
    total += *count * unit;
  }
  if (total == 0) return make_err(bad + "must be more than zero");
  return total;
}

// Zeros are dropped from the end until the one right after the point, so "1.500" would become
// "1.5" and "10.000" would become "10.0".
std::string display_rilo(u128 amount_pulse) {
  std::string text = state::format_rilo_amount(amount_pulse);
  while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

}  // namespace rilo::wallet
