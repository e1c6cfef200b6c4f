/*
 * Checks the equinox functions against known March and September days, against a plain
 * double-precision rerun of the same formula for 1900 to 2199, and against EquinoxCache, whose
 * answers must match the free functions for every date. The last test feeds extreme 32-bit years.
 * For those years the throwing functions must throw wherever the Try functions give nullopt, and
 * the Is functions must return false instead of throwing.
 */
#include "calendar/equinox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calendar/julius.h"

namespace velta {
namespace {

// One expected equinox day. The month comes from the test: 3 for vernal, 9 for autumnal.
struct EquinoxCase {
  const char* name;
  int32_t year;
  uint8_t day;  // of March or September
};

TEST(EquinoxTest, VernalEquinoxDays) {
  const EquinoxCase kCases[] = {
      {"1974", 1974, 21}, {"1980", 1980, 20}, {"1999", 1999, 21},
      {"2000", 2000, 20}, {"2010", 2010, 21}, {"2020", 2020, 20},
      {"2090", 2090, 20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VernalEquinoxDay(c.year), DateToJulius(c.year, 3, c.day));
    EXPECT_TRUE(IsVernalEquinoxDay(c.year, 3, c.day));
    // The next day must not match, and a March date must never count as the autumnal equinox.
    EXPECT_FALSE(IsVernalEquinoxDay(c.year, 3, c.day + 1));
    EXPECT_FALSE(IsAutumnalEquinoxDay(c.year, 3, c.day));
  }
}

TEST(EquinoxTest, AutumnalEquinoxDays) {
  const EquinoxCase kCases[] = {
      {"1975", 1975, 24}, {"1979", 1979, 24}, {"2000", 2000, 23},
      {"2001", 2001, 23}, {"2020", 2020, 22}, {"2090", 2090, 22},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutumnalEquinoxDay(c.year), DateToJulius(c.year, 9, c.day));
    EXPECT_TRUE(IsAutumnalEquinoxDay(c.year, 9, c.day));
    EXPECT_FALSE(IsAutumnalEquinoxDay(c.year, 9, c.day - 1));
  }
}

// The same formula in plain double precision; for 1900..2199 the value never
// comes near an integer, so both precisions give the same days there.
int32_t DoubleEquinox(bool vernal, int32_t year) {
  // Years are counted from 2000, so t is negative before it. The result is the truncated sum of a
  // base day number, a per-year rate times t, and the small correction q.
  const double t = year - 2000;
  const double pi = 3.141592653589793;
  const auto s = [pi](double deg) { return std::sin(deg / 180 * pi); };
  const double a = vernal ? 321 : 485, c = vernal ? 202 : 268.2,
               d = vernal ? 84 : 309.2, e = vernal ? 132 : 244.6,
               f = vernal ? 239 : 248.6;
  const double k = vernal ? -0.00004871850323926 : 0.00004871850323926;
  const double r = 0.002 * (s(a - 30.37 * t) + s(249 + 0.19 * t) +
                            s(c - 132.57 * t) + s(d - 90.37 * t)) +
                   k * t + 0.001 * s(e - 134.81 * t) + 0.005 * s(f - 19.34 * t);
  const double q = 0.0000001 * t * t - r;
  return static_cast<int32_t>(std::trunc((vernal ? 2451624.683 : 2451811.096) +
                                         (vernal ? 365.24229 : 365.24206) * t +
                                         q));
}

TEST(EquinoxTest, AgreesWithDoublePrecisionFrom1900To2199) {
  for (int32_t year = 1900; year <= 2199; ++year) {
    ASSERT_EQ(VernalEquinoxDay(year), DoubleEquinox(true, year)) << year;
    ASSERT_EQ(AutumnalEquinoxDay(year), DoubleEquinox(false, year)) << year;
    const CivilDate v = JuliusToDate(VernalEquinoxDay(year));
    const CivilDate a = JuliusToDate(AutumnalEquinoxDay(year));
    ASSERT_EQ(v.month, 3);
    ASSERT_TRUE(v.day >= 19 && v.day <= 22) << year;
    ASSERT_EQ(a.month, 9);
    ASSERT_TRUE(a.day >= 21 && a.day <= 24) << year;
  }
}

TEST(EquinoxTest, CacheAnswersLikeTheFunctions) {
  EquinoxCache cache;
  // Asking for 2000 twice checks a repeated year, and the return to 1999 checks a reload. The
  // int32 maximum is a year whose equinox days are out of range, where both sides must say false
  // for every date.
  for (const int32_t year : {1999, 2000, 2000, 1999, 2147483647, 2001}) {
    for (uint8_t month = 1; month <= 12; ++month) {
      for (uint8_t day = 1; day <= 31; ++day) {
        ASSERT_EQ(cache.IsVernal(year, month, day),
                  IsVernalEquinoxDay(year, month, day));
        ASSERT_EQ(cache.IsAutumnal(year, month, day),
                  IsAutumnalEquinoxDay(year, month, day));
      }
    }
  }
  // The loop ended on 2001, so these force the cache to load 2000 again.
  EXPECT_TRUE(cache.IsVernal(2000, 3, 20));
  EXPECT_TRUE(cache.IsAutumnal(2000, 9, 23));
}

TEST(EquinoxTest, ExtremeYearsAreRefusedNotOverflowed) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  for (const int32_t year : {kMax, kMin, 5874898, -5884000}) {
    SCOPED_TRACE(year);
    // Whether each boundary year is in range is left open. Only the agreement between the Try and
    // throwing forms is checked.
    if (!TryVernalEquinoxDay(year)) {
      EXPECT_THROW(VernalEquinoxDay(year), EJuliusError);
    }
    EXPECT_NO_THROW(IsVernalEquinoxDay(year, 3, 20));
    EXPECT_NO_THROW(IsAutumnalEquinoxDay(year, 9, 22));
  }
  EXPECT_THROW(VernalEquinoxDay(kMax), EJuliusError);
  EXPECT_THROW(AutumnalEquinoxDay(kMin), EJuliusError);
  EXPECT_FALSE(IsVernalEquinoxDay(kMax, 3, 20));
}

}  // namespace
}  // namespace velta
