// The indexed rule set against a plain evaluation that parses every line of
// both lists for every query, written straight from the day-line rules.
#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include "calendar/comma_text.h"
#include "calendar/day_rules.h"
#include "calendar/equinox.h"

namespace velta {
namespace {

// Converts a field the plain way; a field that is not a number makes the
// whole line match nothing.
struct NotANumber {};

// Checks DayRules against Plain, which splits and parses every line of both lists on each query,
// by applying the same seeded random changes to both and comparing the kinds and texts of random
// dates after each change. Number and LineMatches hold the day-line reading. Plain adds the
// equinox and substitute rules to them. LineMaker writes lines that are mostly well formed but
// sometimes carry bad fields or wrong field counts.
int64_t Number(const std::string& field) {
  std::string_view digits = field;
  // One leading plus is allowed. After it is stripped, a second plus, or a minus that followed the
  // plus, fails, so "++1" and "+-1" are rejected while "+1" and "-1" pass.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.starts_with('+') ||
      (digits.starts_with('-') && field.starts_with('+'))) {
    throw NotANumber{};
  }
  // Parsing into int32_t makes a value such as 99999999999 fail with an out-of-range error, so it
  // counts as not a number even though the result is returned as int64_t.
  int32_t value = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    throw NotANumber{};
  }
  return value;
}

// Field counts: 3 is month,day; 4 is month,week,weekday; 5 and 6 put a year limit and a qualifier
// in front of those. The text is always the last field and is written only on a match.
bool LineMatches(const std::string& line, int32_t y, uint8_t m, uint8_t d,
                 std::string* text) {
  std::vector<std::string> f;
  SplitFields(line, f, ',');
  const size_t n = f.size();
  if (n < 3 || n > 6) return false;
  try {
    // Every number field is checked, even those the date would not need.
    for (size_t i = 0; i + 1 < n; ++i) Number(f[i]);
    // With a year limit and qualifier in front, the month moves to index 2.
    const size_t base = n >= 5 ? 2 : 0;
    if (Number(f[base]) != m) return false;
    if (n >= 5) {
      const int64_t limit = Number(f[0]), q = Number(f[1]);
      // Qualifier 0 wants exactly the limit year, 1 the limit or earlier, and 2 the limit or
      // later; any other qualifier puts no bound on the year.
      if ((q == 0 && y != limit) || (q == 1 && y > limit) ||
          (q == 2 && y < limit)) {
        return false;
      }
    }
    int64_t day;
    if (n == 3 || n == 5) {
      day = Number(f[base + 1]);
    } else {
      // Weekday 1 is Sunday, as JuliusWeekday counts. For "2000,2,1,2,2", January 2000 starts on
      // weekday 7, so day = ((2-7+7)%7)+7*2-6 = 10, the second Monday.
      const int64_t w = Number(f[base + 1]), k = Number(f[base + 2]);
      const int64_t first = JuliusWeekday(DateToJulius(y, m, 1));
      day = ((k - first + 7) % 7) + 7 * w - 6;
    }
    if (day != d) return false;
  } catch (const NotANumber&) {
    return false;
  }
  if (text) *text = f[n - 1];
  return true;
}

struct Plain {
  LineList holidays, specials;
  bool equinox = true, furikae = true;

  bool Holiday(int32_t y, uint8_t m, uint8_t d) const {
    for (const auto& l : holidays) {
      if (LineMatches(l, y, m, d, nullptr)) return true;
    }
    return equinox &&
           (IsVernalEquinoxDay(y, m, d) || IsAutumnalEquinoxDay(y, m, d));
  }
  // A substitute needs a Monday that is not itself a holiday and whose previous day, a Sunday, is
  // one.
  uint8_t Kinds(int32_t y, uint8_t m, uint8_t d) const {
    uint8_t k = 0;
    for (const auto& l : specials) {
      if (LineMatches(l, y, m, d, nullptr)) k |= dkSpecial;
    }
    if (Holiday(y, m, d)) k |= dkHoliday;
    const int32_t j = DateToJulius(y, m, d);
    const int w = JuliusWeekday(j);
    if (w == 1) k |= dkSunday;
    if (w == 7) k |= dkSaturday;
    if (furikae && w == 2 && !(k & dkHoliday)) {
      const CivilDate s = JuliusToDate(j - 1);
      if (Holiday(s.year, s.month, s.day)) k |= dkSubstitute;
    }
    return k;
  }
  // Schedule texts come first in list order, then holiday texts, then at most one equinox name,
  // then the substitute name. Quoting is left to JoinCommaText.
  std::string Text(int32_t y, uint8_t m, uint8_t d) const {
    std::vector<std::string> texts;
    std::string t;
    for (const auto& l : specials) {
      if (LineMatches(l, y, m, d, &t)) texts.push_back(t);
    }
    for (const auto& l : holidays) {
      if (LineMatches(l, y, m, d, &t)) texts.push_back(t);
    }
    if (equinox) {
      if (IsVernalEquinoxDay(y, m, d)) {
        texts.push_back("\x8f\x74\x95\xaa\x82\xcc\x93\xfa");
      } else if (IsAutumnalEquinoxDay(y, m, d)) {
        texts.push_back("\x8f\x48\x95\xaa\x82\xcc\x93\xfa");
      }
    }
    if (furikae && (Kinds(y, m, d) & dkSubstitute)) {
      texts.push_back("\x90\x55\x91\xd6\x8b\x78\x93\xfa");
    }
    return JoinCommaText({texts.begin(), texts.end()});
  }
};

// Seven picks in ten give an accepted field count; counts 1, 2 and 7 test rejection.
class LineMaker {
 public:
  explicit LineMaker(uint32_t start) : rng_(start) {}

  std::string Line() {
    static const char* const kTexts[] = {"a",   "",      "\x8e\x52\x93\x63",
                                         "x y", "\"q\"", "\x8e\x52 \x93\x63"};
    const int fields = Pick({3, 3, 3, 3, 4, 5, 6, 1, 2, 7});
    std::string line;
    for (int i = 0; i + 1 < fields; ++i) {
      line += NumberField(fields, i) + ",";
    }
    line += kTexts[Uniform(0, 5)];
    return line;
  }

  int Uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }

 private:
  int Pick(std::initializer_list<int> values) {
    return values.begin()[Uniform(0, static_cast<int>(values.size()) - 1)];
  }

  // About one field in 41 is malformed and one in 61 overflows int32_t. The rest stay in small
  // ranges around valid values, so matches are frequent.
  std::string NumberField(int fields, int i) {
    if (Uniform(0, 40) == 0) {
      static const char* const kBad[] = {"", "x", " 1", "1 ", "0x1", "+"};
      return kBad[Uniform(0, 5)];
    }
    if (Uniform(0, 60) == 0) return "99999999999";
    const bool has_year = fields >= 5;
    const int pos = has_year ? i - 2 : i;
    if (has_year && i == 0) return std::to_string(Uniform(1997, 2003));
    if (has_year && i == 1) return std::to_string(Uniform(0, 3));
    if (pos == 0)
      return (Uniform(0, 5) == 0 ? "0" : "") + std::to_string(Uniform(0, 13));
    const bool weekday_form = fields == 4 || fields == 6;
    // The week and weekday ranges reach past valid values, which yields computed days outside the
    // month.
    if (weekday_form && pos == 1) return std::to_string(Uniform(-1, 6));
    if (weekday_form && pos == 2) return std::to_string(Uniform(-1, 9));
    return std::to_string(Uniform(0, 32));
  }

  std::mt19937 rng_;
};

TEST(DayRulesCrossCheckTest, AgreesWithPlainEvaluation) {
  LineMaker maker(20240607);
  DayRules rules;
  Plain plain;
  for (int round = 0; round < 40; ++round) {
    // Change the rule set in every way a calendar does.
    switch (maker.Uniform(0, 5)) {
      case 0: {
        LineList lines;
        for (int i = maker.Uniform(0, 60); i > 0; --i) {
          lines.push_back(maker.Line());
        }
        plain.holidays = lines;
        rules.SetHolidayList(lines);
        break;
      }
      case 1: {
        LineList lines;
        for (int i = maker.Uniform(0, 150); i > 0; --i) {
          lines.push_back(maker.Line());
        }
        plain.specials = lines;
        rules.SetSpecialDayList(lines);
        break;
      }
      case 2: {
        const std::string line = maker.Line();
        plain.holidays.push_back(line);
        rules.AppendHolidayLine(line);
        break;
      }
      case 3: {
        const std::string line = maker.Line();
        plain.specials.push_back(line);
        rules.AppendSpecialDayLine(line);
        break;
      }
      case 4:
        plain.equinox = !plain.equinox;
        rules.SetAutoEquinox(plain.equinox);
        break;
      default:
        plain.furikae = !plain.furikae;
        rules.SetAutoFurikae(plain.furikae);
        break;
    }
    // Months and days run past their valid ranges, so both sides must agree on impossible dates
    // too. ASSERT stops at the first difference and names the round and date.
    for (int q = 0; q < 200; ++q) {
      const int32_t y = maker.Uniform(1996, 2004);
      const auto m = static_cast<uint8_t>(maker.Uniform(0, 13));
      const auto d = static_cast<uint8_t>(maker.Uniform(0, 32));
      ASSERT_EQ(rules.GetDayKinds(y, m, d).Bits(), plain.Kinds(y, m, d))
          << "round " << round << " " << y << "-" << int{m} << "-" << int{d};
      ASSERT_EQ(rules.GetDayText(y, m, d), plain.Text(y, m, d))
          << "round " << round << " " << y << "-" << int{m} << "-" << int{d};
    }
  }
}

}  // namespace
}  // namespace velta
