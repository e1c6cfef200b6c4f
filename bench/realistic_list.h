/*
 * Builds a pseudo-random, unsorted schedule list in CP932 for the benchmarks. Names come from
 * combining each family name with each given-name suffix, plus a set of other names. Each line is
 * "month,day," followed by a name, a text and a detail, built in UTF-8 and then converted. The
 * generator is seeded with `variant`, so within one build the same count and variant give the same
 * list.
 */
#ifndef VELTA_BENCH_REALISTIC_LIST_H_
#define VELTA_BENCH_REALISTIC_LIST_H_

#include <random>
#include <string>

#include "schedule/cp932.h"
#include "schedule/line_list.h"

namespace velta {

// An office's "velta.lst" in random order: about 190 members (kanji family
// names, some with a given-name initial, half-width kana and Latin names),
// entries like "出張（大阪）" or "会議 13:30～15:00", dates over the whole
// year. 100,000 lines are about 3 MB.
inline LineList MakeRealisticLines(size_t count, uint32_t variant = 42) {
  static const char* const kFamily[] = {
      "山田",   "佐藤", "鈴木", "高橋", "田中",   "渡辺", "伊藤", "中村",
      "小林",   "加藤", "吉田", "山本", "佐々木", "山口", "松本", "井上",
      "木村",   "林",   "斎藤", "清水", "山崎",   "森",   "池田", "橋本",
      "阿部",   "石川", "山下", "中島", "石井",   "小川", "前田", "岡田",
      "長谷川", "藤田", "後藤", "近藤", "村上",   "遠藤", "青木", "坂本"};
  // The empty first suffix keeps the bare family name: 40 family names × 4 suffixes give 160
  // names.
  static const char* const kGiven[] = {"", "(明)", "(香)", "(誠)"};
  // These 30 names are added unchanged, bringing the pool to 190.
  static const char* const kOther[] = {
      "ﾀﾅｶ",  "ｻﾄｳ",  "ｽｽﾞｷ",   "ﾔﾏﾀﾞ",   "Abe",    "ito",   "Suzuki", "Brown",
      "Chen", "Kim",  "Lee",    "Smith",  "Garcia", "Mori",  "Ueda",   "ONO",
      "Wang", "Park", "Sato",   "Tanaka", "Nguyen", "Patel", "Rossi",  "Muller",
      "Khan", "Ali",  "Ivanov", "Silva",  "Cohen",  "Jones"};
  static const char* const kTexts[] = {"午前半休",     "午後半休",
                                       "年休",         "出張",
                                       "外出",         "会議",
                                       "直行直帰",     "研修",
                                       "健康診断",     "在宅勤務",
                                       "来客",         "代休",
                                       "夏季休暇",     "打合せ",
                                       "講習会",       "社外セミナー参加",
                                       "新人研修講師", "定期健康診断（午前）"};
  // Three of the 16 details are empty, so about 3 lines in 16 carry no detail.
  static const char* const kDetails[] = {"",
                                         "",
                                         "",
                                         "（大阪）",
                                         "（名古屋支店）",
                                         " 10:00～",
                                         " 13:30～15:00",
                                         "①",
                                         "　本社",
                                         "（福岡）",
                                         " 第2会議室",
                                         "～17:00",
                                         "（東京本社 第3会議室）",
                                         " 客先訪問",
                                         "（新幹線）",
                                         " 9:00～12:00 打合せ"};
  // February is given 29 days, so lines for 29 February can appear.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> names;
  for (const char* family : kFamily) {
    for (const char* given : kGiven)
      names.push_back(std::string(family) + given);
  }
  for (const char* other : kOther) names.push_back(other);
  std::mt19937 random(variant);
  // Draws a uniform index in [0, size-1]. A fresh distribution is made for each call, but all of
  // them draw from the one generator, so the order of the calls fixes the output. `size` must not
  // be zero.
  auto pick = [&](size_t size) {
    return std::uniform_int_distribution<size_t>(0, size - 1)(random);
  };
  Cp932Converter converter;
  LineList lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The month is drawn first and the day within it. For example, month 4 draws from 30, giving
    // days 1 to 30.
    const int month = int(pick(12)) + 1;
    const int day = int(pick(size_t(kDays[month - 1]))) + 1;
    const std::string text = std::to_string(month) + "," + std::to_string(day) +
                             "," + names[pick(names.size())] +
                             kTexts[pick(std::size(kTexts))] +
                             kDetails[pick(std::size(kDetails))];
    // Each line is converted to CP932 separately, reusing one converter.
    lines.push_back(converter.FromUtf8(text));
  }
  return lines;
}

}  // namespace velta

#endif  // VELTA_BENCH_REALISTIC_LIST_H_
