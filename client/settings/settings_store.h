#ifndef VELTA_CLIENT_SETTINGS_SETTINGS_STORE_H_
#define VELTA_CLIENT_SETTINGS_SETTINGS_STORE_H_

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velta {

// Raised when the settings store fails; the message is the text shown to the
// user (UTF-8), naming the setting.
class ESettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "ｷｰ <name> の作成に失敗しました": the group of a setting cannot be created.
ESettingsStoreError KeyCreateError(std::string_view name);
// "'<name>' の設定に失敗しました": a value cannot be written.
ESettingsStoreError WriteError(std::string_view name);
// "'<name>' の取得に失敗しました": an existing value cannot be read.
ESettingsStoreError ReadError(std::string_view name);
// "'<name>' のﾃﾞｰﾀ型が不正です": a stored value is not a text.
ESettingsStoreError DataTypeError(std::string_view name);

// The per-user store of the client's settings. Each setting is a group named
// like the setting, holding one text value of the same name. Texts are UTF-8.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The text of setting `name`, or nothing when its group or value is
  // missing. Raises ReadError when the store cannot be read and
  // DataTypeError when the stored value is not a text.
  virtual std::optional<std::string> ReadText(const std::string& name) = 0;

  // Stores `value` as setting `name`, creating its group when missing and
  // replacing any previous value; the value is on disk when this returns.
  // Raises KeyCreateError or WriteError when it cannot; the stored setting
  // then keeps its previous content.
  virtual void WriteText(const std::string& name, const std::string& value) = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_SETTINGS_STORE_H_
