/*
 * Exercises ParseServerCommandLine through table-driven and single cases. It covers PORT and
 * PREFIX in any order relative to --headless, the help and version flags, and the all-Japanese
 * help text and its layout. It also covers the HTTP options with their defaults, pairing and range
 * errors, the state and journal settings, and the refusal of unknown options or surplus arguments.
 * Most error cases only check that error is not empty, but the HTTP table also matches a fragment
 * of the Japanese message, which proves which check fired.
 */
#include "server/command_line.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace velta {
namespace {

TEST(ParseServerCommandLine, PortPrefixAndModes) {
  // One row per command line; an empty port or prefix means that field must stay empty after
  // parsing.
  struct Case {
    const char* name;
    QStringList arguments;
    bool headless;
    std::string port;
    std::string prefix;
  } const kCases[] = {
      {"no-arguments", {"veltsrv"}, false, "", ""},
      {"port-and-prefix", {"veltsrv", "702", "総務"}, false, "702", "総務"},
      {"headless-first", {"veltsrv", "--headless", "7010"}, true, "7010", ""},
      {"headless-last",
       {"veltsrv", "7010", "経理", "--headless"},
       true,
       "7010",
       "経理"},
  };
  // Every row must parse without error and without raising help or version, wherever --headless
  // stands among the positionals.
  for (const Case& c : kCases) {
    const ServerCommandLine line = ParseServerCommandLine(c.arguments);
    EXPECT_TRUE(line.error.isEmpty()) << c.name;
    EXPECT_EQ(line.headless, c.headless) << c.name;
    EXPECT_EQ(line.port, c.port) << c.name;
    EXPECT_EQ(line.prefix, c.prefix) << c.name;
    EXPECT_FALSE(line.help || line.version) << c.name;
  }
}

TEST(ParseServerCommandLine, HelpAndVersion) {
  const ServerCommandLine help = ParseServerCommandLine({"veltsrv", "--help"});
  EXPECT_TRUE(help.help);
  // help_text is filled on every parse, so this check only proves that --headless appears in the
  // option listing.
  EXPECT_TRUE(help.help_text.contains("--headless"));
  EXPECT_TRUE(ParseServerCommandLine({"veltsrv", "-h"}).help);
  EXPECT_TRUE(ParseServerCommandLine({"veltsrv", "--version"}).version);
  EXPECT_TRUE(ParseServerCommandLine({"veltsrv", "-v"}).version);
  EXPECT_EQ(ServerVersionLine(), "veltsrv 1.45");
}

TEST(ParseServerCommandLine, HelpIsJapaneseThroughout) {
  const QString text =
      ParseServerCommandLine({"veltsrv", "--help"}).help_text;
  // These are fragments of the parser's built-in English wording; finding none of them shows that
  // the headings, the usage line and the default option descriptions were all replaced.
  for (const char* english :
       {"Usage:", "Options:", "Arguments:", "Displays", "[options]",
        "executable_name"}) {
    EXPECT_FALSE(text.contains(english)) << english;
  }
  const QStringList lines = text.split('\n');
  // The first line joins the two positional syntaxes into one nested "[PORT [PREFIX]]" after the
  // translated options placeholder.
  EXPECT_EQ(lines.value(0), "使い方: veltsrv [オプション] [PORT [PREFIX]]");
  // The manual's check reads option lines in this layout.
  for (const char* line :
       {"オプション:", "引数:", "  -h, --help ", "  -v, --version ",
        "  --state <DIR> "}) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& l) { return l.startsWith(line); }))
        << line;
  }
}

TEST(ParseServerCommandLine, HttpPortAndBind) {
  const ServerCommandLine off = ParseServerCommandLine({"veltsrv", "702"});
  EXPECT_EQ(off.http_port, -1);
  const ServerCommandLine on = ParseServerCommandLine(
      {"veltsrv", "--headless", "--http-port", "8701", "--http-bind",
       "127.0.0.1", "7010", "総務"});
  EXPECT_TRUE(on.error.isEmpty()) << on.error.toStdString();
  EXPECT_EQ(on.http_port, 8701);
  EXPECT_EQ(on.http_bind, "127.0.0.1");
  EXPECT_EQ(on.port, "7010");
  EXPECT_EQ(on.prefix, "総務");
  // Each of these must fail: 0 and 65536 lie just outside 1..65535, "web" is not a number, and
  // --http-bind alone lacks --http-port.
  for (const QStringList& bad :
       {QStringList{"veltsrv", "--http-port", "0"},
        QStringList{"veltsrv", "--http-port", "65536"},
        QStringList{"veltsrv", "--http-port", "web"},
        QStringList{"veltsrv", "--http-bind", "127.0.0.1"}}) {
    EXPECT_FALSE(ParseServerCommandLine(bad).error.isEmpty())
        << bad.join(' ').toStdString();
  }
}

TEST(ParseServerCommandLine, PrivatePagesTlsAndSlowClients) {
  const ServerCommandLine plain =
      ParseServerCommandLine({"veltsrv", "--http-port", "8701"});
  EXPECT_FALSE(plain.http_private);
  EXPECT_EQ(plain.http_cert, "");
  EXPECT_EQ(plain.http_key, "");
  // The untouched defaults are no private pages, no TLS files, 64 connections per address and 10
  // seconds per request.
  EXPECT_EQ(plain.http_per_address, 64);
  EXPECT_EQ(plain.http_request_seconds, 10);
  const ServerCommandLine set = ParseServerCommandLine(
      {"veltsrv", "--headless", "--http-port", "8443", "--http-private",
       "--http-cert", "/etc/velta/cert.pem", "--http-key", "/etc/velta/key.pem",
       "--http-per-address", "8", "--http-request-seconds", "3", "701"});
  EXPECT_TRUE(set.error.isEmpty()) << set.error.toStdString();
  EXPECT_TRUE(set.http_private);
  EXPECT_EQ(set.http_cert, "/etc/velta/cert.pem");
  EXPECT_EQ(set.http_key, "/etc/velta/key.pem");
  EXPECT_EQ(set.http_per_address, 8);
  EXPECT_EQ(set.http_request_seconds, 3);
  EXPECT_EQ(set.port, "701");

  const ServerCommandLine help = ParseServerCommandLine({"veltsrv", "--help"});
  for (const char* option : {"--http-private", "--http-cert", "--http-key",
                             "--http-per-address", "--http-request-seconds"}) {
    EXPECT_TRUE(help.help_text.contains(option)) << option;
  }

  // Each row names a fragment of its expected message, so a row fails if a different check fires
  // first. In the row with both TLS files but no port, the message names --http-cert because it
  // comes before --http-key in the checked list.
  struct Bad {
    QStringList arguments;
    const char* error;
  } const kBad[] = {
      {{"veltsrv", "--http-private"}, "--http-private には --http-port も"},
      {{"veltsrv", "--http-cert", "c.pem", "--http-key", "k.pem"},
       "--http-cert には --http-port も"},
      {{"veltsrv", "--http-request-seconds", "5"},
       "--http-request-seconds には --http-port も"},
      {{"veltsrv", "--http-port", "8443", "--http-cert", "c.pem"},
       "両方を指定してください"},
      {{"veltsrv", "--http-port", "8443", "--http-key", "k.pem"},
       "両方を指定してください"},
      {{"veltsrv", "--http-port", "8443", "--http-cert", "", "--http-key",
        "k.pem"},
       "ファイルを指定してください"},
      {{"veltsrv", "--http-port", "80", "--http-per-address", "0"},
       "1 から 2000"},
      {{"veltsrv", "--http-port", "80", "--http-per-address", "2001"},
       "1 から 2000"},
      {{"veltsrv", "--http-port", "80", "--http-request-seconds", "0"},
       "1 から 120"},
      {{"veltsrv", "--http-port", "80", "--http-request-seconds", "x"},
       "1 から 120"},
  };
  // contains with a non-empty fragment is false for an empty message, so a line that wrongly
  // parses cleanly fails here too.
  for (const Bad& bad : kBad) {
    const QString error = ParseServerCommandLine(bad.arguments).error;
    EXPECT_TRUE(error.contains(QString::fromUtf8(bad.error)))
        << bad.arguments.join(' ').toStdString() << ": " << error.toStdString();
  }
}

TEST(ParseServerCommandLine, StateJournalAndTidying) {
  const ServerCommandLine plain = ParseServerCommandLine({"veltsrv"});
  EXPECT_EQ(plain.state, ".");
  EXPECT_EQ(plain.journal, "");
  EXPECT_EQ(plain.journal_days, 365);
  EXPECT_EQ(plain.keep_past_months, -1);
  const ServerCommandLine set = ParseServerCommandLine(
      {"veltsrv", "--state", "/srv/velta", "--journal",
       "/var/lib/velta/velta.journal", "--journal-days", "30",
       "--keep-past-months", "1", "702"});
  EXPECT_TRUE(set.error.isEmpty()) << set.error.toStdString();
  EXPECT_EQ(set.state, "/srv/velta");
  EXPECT_EQ(set.journal, "/var/lib/velta/velta.journal");
  EXPECT_EQ(set.journal_days, 30);
  EXPECT_EQ(set.keep_past_months, 1);
  EXPECT_EQ(set.port, "702");
  // -1 is refused even though it is the internal unset value of keep_past_months; 11 exceeds
  // 0..10, and 0 journal days is below the minimum of 1.
  for (const QStringList& bad :
       {QStringList{"veltsrv", "--keep-past-months", "11"},
        QStringList{"veltsrv", "--keep-past-months", "-1"},
        QStringList{"veltsrv", "--keep-past-months", "x"},
        QStringList{"veltsrv", "--journal-days", "0"}}) {
    EXPECT_FALSE(ParseServerCommandLine(bad).error.isEmpty())
        << bad.join(' ').toStdString();
  }
}

TEST(ParseServerCommandLine, RefusesWhatItDoesNotKnow) {
  // The parser itself fails on the unknown option "--headles", and three positionals exceed PORT
  // and PREFIX.
  EXPECT_FALSE(
      ParseServerCommandLine({"veltsrv", "--headles"}).error.isEmpty());
  EXPECT_FALSE(ParseServerCommandLine({"veltsrv", "701", "総務", "余分"})
                   .error.isEmpty());
}

}  // namespace
}  // namespace velta
