/*
 * Checks the error table and mappings declared in winsock_errors.h. WinsockErrorText is tried on
 * codes inside its table, including codes that have no WinsockError constant, and on 0, negative
 * and gap codes, which give the fallback text. WinsockErrorFromErrno is tried on the native errors
 * that socket calls produce, and WinsockErrorFromGai on three resolver results.
 */
#include "net/winsock_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

namespace velta {
namespace {

TEST(WinsockErrorsTest, TextsOfTheTableAndOutsideIt) {
  struct Case {
    int code;
    const char* text;
  };
  // 10059 and 10093 are not WinsockError constants yet have texts, so the text table is wider than
  // the enum.
  const Case kCases[] = {
      {10004, "Interrupted system call"},
      {10035, "Operation would block"},
      {10048, "Address already in use"},
      {10049, "Can't assign requested address"},
      {10054, "Connection reset by peer"},
      {10059, "Too many references:can't splice"},
      {10061, "Connection refused"},
      {10093, "Winsock not initialized"},
      {11001, "Host not found"},
      {11002, "Non authoritative - host not found"},
      {11004, "Valid name, no data record of requested type"},
      {0, "Not a Winsock error"},
      {10000, "Not a Winsock error"},
      {10072, "Not a Winsock error"},
      {-1, "Not a Winsock error"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WinsockErrorText(c.code), c.text) << c.code;
  }
}

TEST(WinsockErrorsTest, NativeErrorsMapToTheNumbersTheComponentsTest) {
  struct Case {
    int err;
    int code;
  };
  const Case kCases[] = {
      {EAGAIN, 10035},       {EINPROGRESS, 10035},
      {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
      {ENETDOWN, 10050},     {ECONNABORTED, 10053},
      {ECONNRESET, 10054},   {EPIPE, 10054},
      {ENOTCONN, 10057},     {ETIMEDOUT, 10060},
      {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
      {EMFILE, 10024},       {0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WinsockErrorFromErrno(c.err), c.code) << c.err;
  }
  // errno is passed as 0 because only EAI_SYSTEM reads it.
  EXPECT_EQ(WinsockErrorFromGai(EAI_NONAME, 0), 11001);
  EXPECT_EQ(WinsockErrorFromGai(EAI_AGAIN, 0), 11002);
  EXPECT_EQ(WinsockErrorFromGai(EAI_FAIL, 0), 11003);
}

}  // namespace
}  // namespace velta
