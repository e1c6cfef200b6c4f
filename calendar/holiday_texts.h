// Fixed day texts that the holiday rules add to a day's text. They are
// joined with texts from the lists, so they are CP932 bytes like those.
#ifndef VELTA_CALENDAR_HOLIDAY_TEXTS_H_
#define VELTA_CALENDAR_HOLIDAY_TEXTS_H_

#include <string_view>

namespace velta {

// "春分の日"
inline constexpr std::string_view kVernalEquinoxDayText =
    "\x8f\x74\x95\xaa\x82\xcc\x93\xfa";
// "秋分の日"
inline constexpr std::string_view kAutumnalEquinoxDayText =
    "\x8f\x48\x95\xaa\x82\xcc\x93\xfa";
// "振替休日"
inline constexpr std::string_view kSubstituteHolidayText =
    "\x90\x55\x91\xd6\x8b\x78\x93\xfa";

// Names of the national holidays under the current law. Holidays that the
// configured holiday lists also name keep the lists' spelling (元旦, 建国の日).
// "元旦"
inline constexpr std::string_view kNewYearText = "\x8c\xb3\x92\x55";
// "成人の日"
inline constexpr std::string_view kComingOfAgeText =
    "\x90\xac\x90\x6c\x82\xcc\x93\xfa";
// "建国の日"
inline constexpr std::string_view kFoundationText =
    "\x8c\x9a\x8d\x91\x82\xcc\x93\xfa";
// "天皇誕生日"
inline constexpr std::string_view kEmperorBirthdayText =
    "\x93\x56\x8d\x63\x92\x61\x90\xb6\x93\xfa";
// "みどりの日"
inline constexpr std::string_view kGreeneryText =
    "\x82\xdd\x82\xc7\x82\xe8\x82\xcc\x93\xfa";
// "昭和の日"
inline constexpr std::string_view kShowaText =
    "\x8f\xba\x98\x61\x82\xcc\x93\xfa";
// "憲法記念日"
inline constexpr std::string_view kConstitutionText =
    "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa";
// "こどもの日"
inline constexpr std::string_view kChildrenText =
    "\x82\xb1\x82\xc7\x82\xe0\x82\xcc\x93\xfa";
// "海の日"
inline constexpr std::string_view kMarineText = "\x8a\x43\x82\xcc\x93\xfa";
// "山の日"
inline constexpr std::string_view kMountainText = "\x8e\x52\x82\xcc\x93\xfa";
// "敬老の日"
inline constexpr std::string_view kRespectForAgedText =
    "\x8c\x68\x98\x56\x82\xcc\x93\xfa";
// "体育の日"
inline constexpr std::string_view kHealthSportsText =
    "\x91\xcc\x88\xe7\x82\xcc\x93\xfa";
// "スポーツの日"
inline constexpr std::string_view kSportsText =
    "\x83\x58\x83\x7c\x81\x5b\x83\x63\x82\xcc\x93\xfa";
// "文化の日"
inline constexpr std::string_view kCultureText =
    "\x95\xb6\x89\xbb\x82\xcc\x93\xfa";
// "勤労感謝の日"
inline constexpr std::string_view kLaborThanksgivingText =
    "\x8b\xce\x98\x4a\x8a\xb4\x8e\xd3\x82\xcc\x93\xfa";
// "国民の休日"
inline constexpr std::string_view kNationalRestDayText =
    "\x8d\x91\x96\xaf\x82\xcc\x8b\x78\x93\xfa";
// "皇太子明仁親王の結婚の儀"
inline constexpr std::string_view kAkihitoWeddingText =
    "\x8d\x63\x91\xbe\x8e\x71\x96\xbe\x90\x6d\x90\x65\x89\xa4\x82\xcc\x8c\x8b"
    "\x8d\xa5\x82\xcc\x8b\x56";
// "昭和天皇の大喪の礼"
inline constexpr std::string_view kShowaFuneralText =
    "\x8f\xba\x98\x61\x93\x56\x8d\x63\x82\xcc\x91\xe5\x91\x72\x82\xcc\x97\xe7";
// "即位礼正殿の儀"
inline constexpr std::string_view kEnthronementCeremonyText =
    "\x91\xa6\x88\xca\x97\xe7\x90\xb3\x93\x61\x82\xcc\x8b\x56";
// "皇太子徳仁親王の結婚の儀"
inline constexpr std::string_view kNaruhitoWeddingText =
    "\x8d\x63\x91\xbe\x8e\x71\x93\xbf\x90\x6d\x90\x65\x89\xa4\x82\xcc\x8c\x8b"
    "\x8d\xa5\x82\xcc\x8b\x56";
// "天皇の即位の日"
inline constexpr std::string_view kEnthronementDayText =
    "\x93\x56\x8d\x63\x82\xcc\x91\xa6\x88\xca\x82\xcc\x93\xfa";

}  // namespace velta

#endif  // VELTA_CALENDAR_HOLIDAY_TEXTS_H_
