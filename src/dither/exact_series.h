#pragma once
// ln and e^x by their series, with nothing but exactly rounded + - * /: the tables the picture
// tool builds from them have the same bits with every C library and in the browser, where a
// libm's last bit would differ.

namespace xmas::series {

constexpr double LN2 = 0.69314718055994530942;

// ln(x) for x > 0: x = m * 2^k with m in [1, 2), then 2 atanh((m - 1) / (m + 1)) as its series.
constexpr double ln(double x) {
  int k = 0;
  while (x >= 2) x /= 2, ++k;
  while (x < 1) x *= 2, --k;
  const double t = (x - 1) / (x + 1);
  const double t2 = t * t;
  double term = t, sum = 0;
  for (int n = 1; n < 80; n += 2) {
    sum += term / n;
    term *= t2;
  }
  return 2 * sum + k * LN2;
}

// e^x for |x| < 20: halved until small, the series, then squared back.
constexpr double exp(double x) {
  int halvings = 0;
  while (x > 0.5 || x < -0.5) x /= 2, ++halvings;
  double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= x / n;
    sum += term;
  }
  while (halvings-- > 0) sum *= sum;
  return sum;
}

}  // namespace xmas::series
