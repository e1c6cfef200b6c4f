// Both old-calendar tables against the new moons: every old month begins on
// the day (Japan Standard Time) of a new moon. The new moons come from the
// series of Meeus, Astronomical Algorithms, chapter 49, good to well under a
// minute for these years.
#include <gtest/gtest.h>

#include <cmath>

#include "calendar/old_calendar.h"

namespace velta {
namespace {

double Sin(double degrees) { return std::sin(degrees * M_PI / 180.0); }

// Julian Ephemeris Day of the new moon of lunation k (k = 0: 2000-01-06).
double NewMoonJde(double k) {
  const double t = k / 1236.85;
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 -
               0.000000150 * t3 + 0.00000000073 * t4;
  const double e = 1 - 0.002516 * t - 0.0000074 * t2;
  const double m = 2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3;
  const double mp = 201.5643 + 385.81693528 * k + 0.0107582 * t2 +
                    0.00001238 * t3 - 0.000000058 * t4;
  const double f = 160.7108 + 390.67050284 * k - 0.0016118 * t2 -
                   0.00000227 * t3 + 0.000000011 * t4;
  const double om =
      124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3;
  jde += -0.40720 * Sin(mp) + 0.17241 * e * Sin(m) + 0.01608 * Sin(2 * mp) +
         0.01039 * Sin(2 * f) + 0.00739 * e * Sin(mp - m) -
         0.00514 * e * Sin(mp + m) + 0.00208 * e * e * Sin(2 * m) -
         0.00111 * Sin(mp - 2 * f) - 0.00057 * Sin(mp + 2 * f) +
         0.00056 * e * Sin(2 * mp + m) - 0.00042 * Sin(3 * mp) +
         0.00042 * e * Sin(m + 2 * f) + 0.00038 * e * Sin(m - 2 * f) -
         0.00024 * e * Sin(2 * mp - m) - 0.00017 * Sin(om) -
         0.00007 * Sin(mp + 2 * m) + 0.00004 * Sin(2 * mp - 2 * f) +
         0.00004 * Sin(3 * m) + 0.00003 * Sin(mp + m - 2 * f) +
         0.00003 * Sin(2 * mp + 2 * f) - 0.00003 * Sin(mp + m + 2 * f) +
         0.00003 * Sin(mp - m + 2 * f) - 0.00002 * Sin(mp - m - 2 * f) -
         0.00002 * Sin(3 * mp + m) + 0.00002 * Sin(4 * mp);
  const double a[14] = {299.77 + 0.107408 * k - 0.009173 * t2,
                        251.88 + 0.016321 * k,
                        251.83 + 26.651886 * k,
                        349.42 + 36.412478 * k,
                        84.66 + 18.206239 * k,
                        141.74 + 53.303771 * k,
                        207.14 + 2.453732 * k,
                        154.84 + 7.306860 * k,
                        34.52 + 27.261239 * k,
                        207.19 + 0.121824 * k,
                        291.34 + 1.844379 * k,
                        161.72 + 24.198154 * k,
                        239.56 + 25.513099 * k,
                        331.55 + 3.592518 * k};
  const double c[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110,
                        0.000062, 0.000060, 0.000056, 0.000047, 0.000042,
                        0.000040, 0.000037, 0.000035, 0.000023};
  for (int i = 0; i < 14; ++i) jde += c[i] * Sin(a[i]);
  return jde;
}

TEST(NewMoonTest, EveryOldMonthStartsOnANewMoonDayInJapan) {
  // Terrestrial minus universal time, about 57 s in 1990 and 69 s in 2020;
  // the slack below covers its uncertainty up to 2051.
  constexpr double kDeltaT = 69.0 / 86400;
  constexpr double kJst = 9.0 / 24;
  constexpr double kSlack = 5.0 / 1440;  // five minutes either side
  std::vector<OldCalendarTable::Month> months;
  for (const auto text : {kJdOldCalText, kOldCalExtensionText}) {
    const OldCalendarTable table = OldCalendarTable::Parse(text);
    months.insert(months.end(), table.months().begin(), table.months().end());
  }
  ASSERT_EQ(months.size(), 260u + 497u);
  for (const auto& month : months) {
    const double k = std::round((month.first_day - 2451550.1) / 29.530588861);
    // Local civil time of the new moon, counted so that its floor is the
    // day number of the date in Japan.
    const double local = NewMoonJde(k) - kDeltaT + kJst + 0.5;
    const bool exact = std::floor(local) == month.first_day;
    const bool near_midnight = std::floor(local - kSlack) == month.first_day ||
                               std::floor(local + kSlack) == month.first_day;
    EXPECT_TRUE(exact || near_midnight)
        << month.first_day << "," << int{month.code} << " new moon at "
        << local;
  }
}

}  // namespace
}  // namespace velta
