/*
 * Translates the parts of Qt's command-line parser output that Qt leaves in English. The help and
 * version options get Japanese descriptions. The help text gets Japanese headings and the caller's
 * program name. Known error messages are matched by pattern and rewritten, and any other text
 * passes through unchanged.
 */
#include "desktop/command_line_help.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace velta {

QCommandLineOption JapaneseHelpOption() {
  return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("このヘルプを表示して終了します。"));
}

QCommandLineOption JapaneseVersionOption() {
  return QCommandLineOption(
      {QStringLiteral("v"), QStringLiteral("version")},
      QStringLiteral("バージョンを表示して終了します。"));
}

QString JapaneseHelpText(const QCommandLineParser& parser,
                         const QString& program) {
  // Qt writes the usage line as "Usage: <name> [options] <arguments>", the
  // name being the first argument when an application object exists.
  const QString qt_name = QCoreApplication::instance()
                              ? QCoreApplication::arguments().value(0)
                              : QStringLiteral("<executable_name>");
  // A heading is replaced only when a whole line equals it, so an option description that merely
  // contains the word stays as it is.
  QStringList lines = parser.helpText().split(u'\n');
  for (QString& line : lines) {
    if (line == QLatin1String("Options:")) {
      line = QStringLiteral("オプション:");
    } else if (line == QLatin1String("Arguments:")) {
      line = QStringLiteral("引数:");
    }
  }
  const QString usage_head = QStringLiteral("Usage: ") + qt_name;
  if (!lines.isEmpty() && lines.first().startsWith(usage_head)) {
    QString rest = lines.first().mid(usage_head.size());
    if (rest.startsWith(QLatin1String(" [options]"))) {
      // 10 is the length of " [options]" with its leading space; the rest of the line, such as
      // argument names, is kept.
      rest = QStringLiteral(" [オプション]") + rest.mid(10);
    }
    // A first line that does not start with the expected usage head is left in English.
    lines.first() = QStringLiteral("使い方: ") + program + rest;
  }
  return lines.join(u'\n');
}

QString JapaneseErrorText(const QCommandLineParser& parser) {
  const QString text = parser.errorText();
  static const struct {
    const char* english;
    const char* japanese;
  } kMessages[] = {
      {R"(^Unknown option '(.*)'\.$)", "不明なオプションです: %1"},
      {R"(^Unknown options: (.*)\.$)", "不明なオプションです: %1"},
      {R"(^Missing value after '(.*)'\.$)", "%1 の後に値を指定してください"},
      {R"(^Unexpected value after '(.*)'\.$)", "%1 には値を付けられません"},
  };
  // Patterns are tried in table order and the first match wins; its one capture, the option name
  // or list, fills %1. For example "Unknown option 'x'." becomes "不明なオプションです: x".
  for (const auto& message : kMessages) {
    const QRegularExpressionMatch match =
        QRegularExpression(QString::fromUtf8(message.english)).match(text);
    if (match.hasMatch()) {
      return QString::fromUtf8(message.japanese).arg(match.captured(1));
    }
  }
  return text;
}

}  // namespace velta
