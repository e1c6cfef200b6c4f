/*
 * Checks what a member typed into the entry form and turns it into a CP932 schedule line.
 * ParseIsoDate accepts only dates that exist in 1900..2999. CheckEntry then applies its refusals
 * in a fixed order, and the first one that fails becomes the Japanese error text. Only an input
 * that passes all of them reaches conversion and MakeScheduleLine.
 */
#include "server/http/web_entry_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "schedule/cp932.h"
#include "schedule/schedule_line.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"

namespace velta::http {

namespace {

// Characters, not bytes, of UTF-8 text.
std::size_t Characters(std::string_view text) {
  // Counts every byte that is not a 10xxxxxx continuation byte, so "山田" counts 2 and not 6.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

bool Before(const CivilDate& a, const CivilDate& b) {
  return DateToJulius(a.year, a.month, a.day) <
         DateToJulius(b.year, b.month, b.day);
}

std::string JapaneseDate(const CivilDate& date) {
  return std::to_string(date.year) + "年" + std::to_string(date.month) + "月" +
         std::to_string(date.day) + "日";
}

}  // namespace

std::optional<CivilDate> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  int year = 0, month = 0, day = 0;
  // The whole slice must be consumed, so "2026-1a-01" is refused.
  const auto number = [](std::string_view digits, int& value) {
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  if (!number(text.substr(0, 4), year) || !number(text.substr(5, 2), month) ||
      !number(text.substr(8, 2), day) || month < 1 || month > 12 || day < 1 ||
      day > 31 || year < 1900 || year > 2999) {
    return std::nullopt;
  }
  // Days past a month's end roll forward; such a date does not exist.
  const CivilDate date{year, static_cast<uint8_t>(month),
                       static_cast<uint8_t>(day)};
  // 2026-02-30 comes back as 2026-03-02 and is refused; 2026-02-28 comes back unchanged.
  if (JuliusToDate(DateToJulius(date.year, date.month, date.day)) != date) {
    return std::nullopt;
  }
  return date;
}

CheckedEntry CheckEntry(const EntryInput& input, const WebSnapshot& snapshot,
                        const CivilDate& today) {
  CheckedEntry checked;
  const std::optional<CivilDate> date = ParseIsoDate(input.date);
  if (!date) {
    checked.error = "日付が正しくありません。";
    return checked;
  }
  const CivilDate first = WindowStart(today);
  const CivilDate end = WindowEnd(today);
  // The end is exclusive, which is why the message shows the day before it as the last day.
  if (Before(*date, first) || !Before(*date, end)) {
    checked.error = "その日付は扱える範囲（" + JapaneseDate(first) + "～" +
                    JapaneseDate(AddDays(end, -1)) + "）の外です。";
    return checked;
  }
  if (input.member.empty() ||
      std::find(snapshot.members.begin(), snapshot.members.end(),
                input.member) == snapshot.members.end()) {
    // An empty member is refused with the same message as an unknown one.
    checked.error = "「" + input.member + "」は user.dat のメンバーではありません。";
    return checked;
  }
  if (input.text.empty()) {
    checked.error = "予定を入れてください。";
    return checked;
  }
  if (input.text.find(',') != std::string::npos) {
    checked.error = "予定に「,」は使えません。";
    return checked;
  }
  if (input.text.find_first_of("\r\n") != std::string::npos) {
    checked.error = "予定に改行は使えません。";
    return checked;
  }
  // The length is checked in characters before conversion, so multibyte text is not penalised for
  // its byte count.
  if (Characters(input.text) > kMaxEntryCharacters) {
    checked.error =
        "予定は " + std::to_string(kMaxEntryCharacters) + " 文字までです。";
    return checked;
  }
  Cp932Converter converter;
  try {
    // Only month and day go into the line; the year comes back through EntryDate's window when the
    // line is read.
    checked.line =
        MakeScheduleLine(date->month, date->day, converter.FromUtf8(input.member),
                         converter.FromUtf8(input.text));
  } catch (const EncodingError& e) {
    // A member or text with characters CP932 lacks ends here, with the converter's message as the
    // error.
    checked.error = e.what();
  }
  return checked;
}

}  // namespace velta::http
