/*
 * Turns veltsrv's argument list into a ServerCommandLine by declaring every option and the two
 * positional arguments on a QCommandLineParser, parsing, then checking the values in a fixed
 * order. The first check that fails writes a Japanese message to error and returns at once, so
 * later fields keep their defaults. The HTTP options are accepted only alongside --http-port.
 * Numbers are range-checked here, while the listening PORT and PREFIX are passed on as text. Help
 * and version are only reported as flags; printing and exiting are left to the caller.
 */
#include "server/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "desktop/command_line_help.h"

namespace velta {

// The text printed for --version; the tests compare it exactly.
QString ServerVersionLine() { return QStringLiteral("veltsrv 1.45"); }

ServerCommandLine ParseServerCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "予定表サーバ veltsrv: 共有フォルダの velta.lst "
      "を各クライアントへ配信します。\n"
      "作業ディレクトリを共有フォルダにして起動してください。");
  // Help and version come from the shared helpers, and the tests expect the short forms -h and -v
  // as well as the long names.
  const QCommandLineOption help = JapaneseHelpOption();
  const QCommandLineOption version = JapaneseVersionOption();
  parser.addOption(help);
  parser.addOption(version);
  const QCommandLineOption headless(
      "headless",
      "ウィンドウを出さずに動かします (ディスプレイ不要)。状態は標準出力へ、"
      "エラーは標準エラー出力へ書きます。SIGINT / SIGTERM で終了します。");
  parser.addOption(headless);
  const QCommandLineOption http_port(
      "http-port",
      "このポートで予定表をブラウザとカレンダーアプリに公開します "
      "(月表 /、週表 /week、ライブ更新 /events、iCalendar /velta.ics "
      "/holidays.ics)。省略時は公開しません。",
      "PORT");
  const QCommandLineOption http_bind(
      "http-bind", "HTTP で待ち受けるアドレス (省略時はすべてのアドレス)",
      "ADDRESS");
  const QCommandLineOption http_private(
      "http-private",
      "予定表を読むのにもログインを求めます。ページ、/events、/changes、"
      "/api/entries はログインした人だけに見せ、iCalendar の配信 (/velta.ics "
      "/holidays.ics) には veltactl feed-key で発行したメンバーの購読アドレス "
      "(?key=…) が要ります。");
  const QCommandLineOption http_cert(
      "http-cert",
      "HTTPS で公開します。サーバー証明書 (PEM) のファイル。--http-key と"
      "一緒に指定します",
      "FILE");
  const QCommandLineOption http_key(
      "http-key",
      "HTTPS の秘密鍵 (PEM、パスフレーズなし) のファイル。--http-cert と"
      "一緒に指定します",
      "FILE");
  const QCommandLineOption http_per_address(
      "http-per-address",
      "1 つの IP アドレスから同時に開ける HTTP 接続の数 (1 から 2000、"
      "省略時 64)。全体の上限は 2000 です。同じマシンのリバースプロキシを"
      "通すときは大きくしてください",
      "N");
  const QCommandLineOption http_request_seconds(
      "http-request-seconds",
      "HTTP の要求 (要求行、ヘッダー、本文) を受け取り終えるまでの秒数 "
      "(1 から 120、省略時 10)。過ぎても届き終わらない接続は切ります",
      "N");
  parser.addOption(http_port);
  parser.addOption(http_bind);
  parser.addOption(http_private);
  parser.addOption(http_cert);
  parser.addOption(http_key);
  parser.addOption(http_per_address);
  parser.addOption(http_request_seconds);
  const QCommandLineOption state(
      "state",
      "共有フォルダ (velta.lst、velta.key、変更履歴のある場所)。省略時は作業"
      "ディレクトリ",
      "DIR");
  const QCommandLineOption journal(
      "journal",
      "変更履歴 (SQLite) を置くファイル。省略時は共有フォルダの velta.journal",
      "PATH");
  const QCommandLineOption journal_days(
      "journal-days", "変更履歴を残す日数 (省略時 365)", "N");
  const QCommandLineOption keep_past_months(
      "keep-past-months",
      "過ぎた月を N か月だけ残し、毎月 1 日にその前の月の予定を消します "
      "(0 から 10。例: 1 なら 2 月 1 日に 12 月分を消す)。消した予定は変更履歴"
      "から元に戻せます。省略時は消しません。",
      "N");
  parser.addOption(state);
  parser.addOption(journal);
  parser.addOption(journal_days);
  parser.addOption(keep_past_months);
  // The unbalanced syntaxes "[PORT" and "[PREFIX]]" join in the usage line as "[PORT [PREFIX]]",
  // which shows that PREFIX may only follow PORT.
  parser.addPositionalArgument("PORT", "待ち受けるポート (省略時 701)",
                               "[PORT");
  parser.addPositionalArgument("PREFIX",
                               "ウィンドウの見出しの前に付ける名前 "
                               "(例: 総務 → 総務予定表サーバ veltsrv)",
                               "[PREFIX]]");

  ServerCommandLine result;
  // A parse failure, such as the unknown option --headles, returns before any flag is read, so a
  // line with both --help and a bad option reports the error rather than the help.
  if (!parser.parse(arguments)) {
    result.error = JapaneseErrorText(parser);
    return result;
  }
  result.help = parser.isSet(help);
  result.version = parser.isSet(version);
  // The help text is built on every successful parse, not only when --help is set, so it is also
  // present when a later check fails.
  result.help_text = JapaneseHelpText(parser, QStringLiteral("veltsrv"));
  result.headless = parser.isSet(headless);
  // --http-port is validated first because the loop below treats its presence as the switch for
  // every other HTTP option; toInt fails on non-digits, so "web" is refused, and 0 and 65536 fall
  // outside the range.
  if (parser.isSet(http_port)) {
    bool ok = false;
    const int port = parser.value(http_port).toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
      result.error = "HTTP のポートは 1 から 65535 の数で指定してください: " +
                     parser.value(http_port);
      return result;
    }
    result.http_port = port;
  }
  // An HTTP-only option given without --http-port is refused under its first name, for example
  // "--http-private には --http-port も指定してください".
  for (const QCommandLineOption* option :
       {&http_bind, &http_private, &http_cert, &http_key, &http_per_address,
        &http_request_seconds}) {
    if (parser.isSet(*option) && !parser.isSet(http_port)) {
      result.error = "--" + option->names().first() +
                     " には --http-port も指定してください";
      return result;
    }
  }
  if (parser.isSet(http_bind)) {
    result.http_bind = parser.value(http_bind).toStdString();
  }
  result.http_private = parser.isSet(http_private);
  // The certificate and key must come as a pair, and this inequality is true when exactly one of
  // them is given; the emptiness check below catches an empty --http-cert value, which isSet still
  // counts as given.
  if (parser.isSet(http_cert) != parser.isSet(http_key)) {
    result.error =
        "HTTPS には --http-cert (証明書) と --http-key (秘密鍵) の両方を"
        "指定してください";
    return result;
  }
  if (parser.isSet(http_cert)) {
    result.http_cert = parser.value(http_cert).toStdString();
    result.http_key = parser.value(http_key).toStdString();
    if (result.http_cert.empty() || result.http_key.empty()) {
      result.error = "--http-cert と --http-key にはファイルを指定してください";
      return result;
    }
  }
  // An unset number keeps the struct default (64 connections per address, 10 seconds). A set one
  // must parse and lie within the inclusive range that its help names.
  if (parser.isSet(http_per_address)) {
    bool ok = false;
    result.http_per_address = parser.value(http_per_address).toInt(&ok);
    if (!ok || result.http_per_address < 1 || result.http_per_address > 2000) {
      result.error =
          "1 つのアドレスからの接続数は 1 から 2000 の数で指定してください: " +
          parser.value(http_per_address);
      return result;
    }
  }
  if (parser.isSet(http_request_seconds)) {
    bool ok = false;
    result.http_request_seconds = parser.value(http_request_seconds).toInt(&ok);
    if (!ok || result.http_request_seconds < 1 ||
        result.http_request_seconds > 120) {
      result.error =
          "要求を受け取る秒数は 1 から 120 の数で指定してください: " +
          parser.value(http_request_seconds);
      return result;
    }
  }
  if (parser.isSet(state)) result.state = parser.value(state).toStdString();
  if (parser.isSet(journal)) {
    result.journal = parser.value(journal).toStdString();
  }
  if (parser.isSet(journal_days)) {
    bool ok = false;
    result.journal_days = parser.value(journal_days).toInt(&ok);
    if (!ok || result.journal_days < 1 || result.journal_days > 36500) {
      result.error = "変更履歴を残す日数は 1 から 36500 の数で指定してください: " +
                     parser.value(journal_days);
      return result;
    }
  }
  // 0 is allowed and differs from the unset value -1, which keeps every past month.
  if (parser.isSet(keep_past_months)) {
    bool ok = false;
    result.keep_past_months = parser.value(keep_past_months).toInt(&ok);
    if (!ok || result.keep_past_months < 0 || result.keep_past_months > 10) {
      result.error = "残す月の数は 0 から 10 の数で指定してください: " +
                     parser.value(keep_past_months);
      return result;
    }
  }
  const QStringList positional = parser.positionalArguments();
  // At most PORT and PREFIX are accepted; the extras are quoted back joined by spaces, so a third
  // argument "余分" gives "引数が多すぎます: 余分".
  if (positional.size() > 2) {
    result.error = "引数が多すぎます: " + positional.mid(2).join(' ');
    return result;
  }
  // PORT is copied without checking that it is a number; an empty field means the default
  // listening port.
  if (positional.size() > 0) result.port = positional[0].toStdString();
  if (positional.size() > 1) result.prefix = positional[1].toStdString();
  return result;
}

}  // namespace velta
