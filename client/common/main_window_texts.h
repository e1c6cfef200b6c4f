#ifndef VELTA_CLIENT_COMMON_MAIN_WINDOW_TEXTS_H_
#define VELTA_CLIENT_COMMON_MAIN_WINDOW_TEXTS_H_

namespace velta {

// Texts of the main window and its connection (UTF-8).
inline constexpr char kMainWindowCaption[] = "velta";
inline constexpr char kSettingsCaption[] = "環境設定";
inline constexpr char kFirstRunCaption[] = "初期設定";
inline constexpr char kMissingPortMessage[] =
    "ポートアドレスを指定してください。";
inline constexpr char kNavigationLimitMessage[] =
    "それ以上の指定はできません。";
// The login text of the status bar ends so, with a member name or without.
inline constexpr char kLoggedInSuffix[] = "ログインしました";
inline constexpr char kNotConnectedStatus[] =
    "サーバーに接続していません — 再接続しています";
inline constexpr char kNotConnectedCaptionSuffix[] =
    " — サーバーに接続していません";
inline constexpr char kReconnectedPrefix[] = "再接続しました: ";
inline constexpr char kNotConnectedReason[] =
    "サーバーに接続していないため使えません（再接続を待っています）";
inline constexpr char kNoPortStatus[] =
    "サーバーのポートが設定されていません — 環境設定で指定してください";

// The years the toolbar's year box and month navigation accept.
inline constexpr int kFirstNavigableYear = 1974;
inline constexpr int kLastNavigableYear = 2090;

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_MAIN_WINDOW_TEXTS_H_
