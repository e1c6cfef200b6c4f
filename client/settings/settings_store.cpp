/*
 * Builds the ESettingsStoreError messages shown to the user for the four kinds of store failure,
 * each naming the setting. KeyCreateError puts the name bare, while the other three put it in
 * single quotes.
 */
#include "client/settings/settings_store.h"

namespace velta {

ESettingsStoreError KeyCreateError(std::string_view name) {
  return ESettingsStoreError("ｷｰ " + std::string(name) +
                             " の作成に失敗しました");
}

ESettingsStoreError WriteError(std::string_view name) {
  return ESettingsStoreError("'" + std::string(name) +
                             "' の設定に失敗しました");
}

ESettingsStoreError ReadError(std::string_view name) {
  return ESettingsStoreError("'" + std::string(name) +
                             "' の取得に失敗しました");
}

ESettingsStoreError DataTypeError(std::string_view name) {
  return ESettingsStoreError("'" + std::string(name) + "' のﾃﾞｰﾀ型が不正です");
}

}  // namespace velta
