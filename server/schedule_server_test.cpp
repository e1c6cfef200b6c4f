/*
 * Runs ScheduleServer on a real PollEventLoop against real loopback sockets, in a temporary folder
 * whose list starts as one line. The fixture starts a server on port "0", captures what its
 * callbacks report into vectors, and connects peers from chosen loopback source addresses so that
 * the rows can be told apart. Each connection's greeting nonce is kept so that notices can be
 * signed with the folder's key the way a client would sign them. Client sockets block, but reads
 * use MSG_DONTWAIT inside StepUntil, so the test and the server share one thread. NoticeTest adds
 * listeners that catch the notices the server sends out to the rows.
 */
#include "server/schedule_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/poll_event_loop.h"
#include "net/testing/net_test_support.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "schedule/server_frames.h"
#include "schedule/test_support.h"
#include "server/journal/journal.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::velta::testing::CloseWithReset;
using ::velta::testing::ReadAll;
using ::velta::testing::StepFor;
using ::velta::testing::StepUntil;

// Reads the whole file in binary, so CR LF line ends and CP932 bytes are compared exactly as
// written.
std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode keeps "\r\n" as given. Opening for output truncates, so each call replaces the whole
// file.
void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A blocking TCP connection from local address `from` (any 127.x.y.z);
// `receive_buffer` > 0 makes it a slow reader's small window.
int ConnectFrom(const char* from, int port, int receive_buffer = 0) {
  // No SOCK_NONBLOCK, so connect() returns only once the handshake is done. Later reads pass
  // MSG_DONTWAIT on each call instead.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer,
                 sizeof(receive_buffer));
  }
  // Binding to the chosen source address before connecting sets the peer address that the server
  // records as the row. The zeroed port lets the system pick the local port.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Callers check for -1 with EXPECT_GE, so a failed connect shows up as a test failure and not as
  // a crash.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A listener on `address`:`port` (0: any free port, returned in *port).
int ListenOn(const char* address, int* port) {
  // Nonblocking, so accept4 in TakeMessages returns at once when no connection is waiting.
  const int fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // `*port` is both input and output, so a second call given the port chosen by the first binds
  // that same port on another address.
  a.sin_port = htons(static_cast<std::uint16_t>(*port));
  ::inet_pton(AF_INET, address, &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  // Reads back the port actually bound, which matters when 0 was asked for.
  socklen_t length = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  *port = ntohs(a.sin_port);
  return fd;
}

// The messages of every connection waiting on `listener`, without blocking.
std::vector<std::string> TakeMessages(int listener) {
  // Messages come back in the order their connections were accepted.
  std::vector<std::string> messages;
  for (;;) {
    // Fails with EAGAIN on the nonblocking listener once no connection is left, which ends the
    // loop.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return messages;
    // Each connection carries one message and is closed by its sender, so ReadAll collects exactly
    // that message.
    messages.push_back(ReadAll(fd));
    ::close(fd);
  }
}

// Each test gets a fresh folder and a server listening on a free port. The `*_` vectors record
// every callback in the order it fired, so tests can inspect both the last value and the count.
class ScheduleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the array must be writable and not a string
    // literal.
    char dir[] = "/tmp/velta_server_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    folder_ = dir;
    // Many tests compare against this exact one-line starting list, CR LF included.
    WriteFileBytes(folder_ / "velta.lst", "1,1,元日\r\n");
    StartServer();
  }
  // A new server on the folder, listening on a free port.
  void StartServer() {
    // Port argument "0" makes the listener take any free port. "総務" is the caption prefix the
    // first test expects to see.
    server_ = std::make_unique<ScheduleServer>(loop_, "0", "総務");
    state_.folder = folder_;
    server_->SetState(state_);
    // A clock set by the test before StartServer is in force from the start, which matters because
    // Tidy runs when listening starts.
    if (clock_) server_->SetClock(clock_);
    server_->OnStatusChange = [this](const std::string& s) {
      statuses_.push_back(s);
    };
    server_->OnFileError = [this](const std::string& m) {
      file_errors_.push_back(m);
    };
    server_->OnWarning = [this](const std::string& m) {
      warnings_.push_back(m);
    };
    server_->OnServerError = [this](const std::string& d) {
      server_errors_.push_back(d);
    };
    server_->OnPublished = [this](std::size_t) { ++published_; };
    // ASSERT in a helper only returns from the helper. Callers go on, and the failure is still
    // recorded.
    server_->StartListening();
    ASSERT_TRUE(server_->Listening());
    // The real port is read from the listener, because PortText still shows "0".
    port_ = std::stoi(
        server_->Listener().LocalPort(server_->Listener().SocketHandle()));
  }
  // The server is destroyed first, so its sockets and journal are gone before the client fds are
  // closed and the folder is removed.
  void TearDown() override {
    server_.reset();
    for (int fd : peers_) ::close(fd);
    fs::remove_all(folder_);
  }

  // Connects a peer from `from` and waits until the server has taken it.
  int Connect(const char* from = "127.0.0.1", int receive_buffer = 0) {
    // Counting from the current value lets Connect be called with clients already connected.
    const int count = server_->ConnectedCount();
    const int fd = ConnectFrom(from, port_, receive_buffer);
    EXPECT_GE(fd, 0);
    // Kept for TearDown to close. A test that closes an fd itself calls Forget so it is not closed
    // twice.
    peers_.push_back(fd);
    EXPECT_TRUE(StepUntil(
        loop_, [&] { return server_->ConnectedCount() == count + 1; }));
    // Every connection is greeted first: "\0G 1 NONCE" CR LF.
    std::string greeting;
    // Reads one byte at a time and stops at the first CR LF, so nothing sent after the greeting is
    // consumed here and later reads start cleanly.
    StepUntil(loop_, [&] {
      char byte;
      while (::recv(fd, &byte, 1, MSG_DONTWAIT) == 1) {
        greeting += byte;
        if (greeting.ends_with("\r\n")) return true;
      }
      return false;
    });
    // The explicit length 5 is needed because the greeting starts with a NUL byte, which would end
    // a plain C-string literal.
    EXPECT_TRUE(greeting.starts_with(std::string("\0G 1 ", 5))) << greeting;
    // The nonce follows the 5-byte prefix and is kNonceHexDigits long. It is kept per fd because a
    // MAC is only valid on the connection that issued the nonce.
    nonces_[fd] = greeting.substr(5, kNonceHexDigits);
    return fd;
  }
  // A notice carrying `change` as a client of this version sends it on
  // `fd`, signed with the folder's key.
  std::string Signed(int fd, const ListChange& change,
                     std::uint64_t number = 0) {
    // The member name is encoded to CP932 because payload texts travel in CP932. The road "entry"
    // is what the journal test later finds recorded under its Japanese name.
    return SignedPayload(
        fd, EncodeSignedPayload({change, EncodeCp932("佐藤"), "entry"}),
        number);
  }
  std::string SignedPayload(int fd, const std::string& payload,
                            std::uint64_t number = 0) {
    // Number 0 means "the next one for this fd": 1, 2, 3 and so on. This counter goes up even for
    // notices the server later refuses, which is why a later notice in the key test is numbered 3.
    // An explicit number lets a test send a replay or reuse a number.
    if (number == 0) number = ++numbers_[fd];
    // The key is read from the folder on every call, so after CreateFolderKey the next Signed call
    // uses the new key.
    const KeyReading key = ReadFolderKey(folder_);
    EXPECT_TRUE(key.key) << key.problem;
    return SignNotice(*key.key, nonces_[fd], number, payload);
  }
  void Forget(int fd) { std::erase(peers_, fd); }
  // Steps the loop until `fd` has received `size` bytes.
  std::string Receive(int fd, std::size_t size) {
    std::string got;
    StepUntil(loop_, [&] {
      char buffer[65536];
      ssize_t n;
      while ((n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      }
      return got.size() >= size;
    });
    return got;
  }
  // Steps the loop until a whole frame has come on `fd` (frames only).
  ServerFrame NextFrame(int fd) {
    // One FrameReader per fd keeps a partial frame, or a second frame that came in the same read,
    // for the next call.
    FrameReader& reader = readers_[fd];
    ServerFrame frame;
    StepUntil(loop_, [&] {
      char buffer[65536];
      ssize_t n;
      while ((n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
        reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
      return reader.Next(frame) == FrameReader::Item::kFrame;
    });
    return frame;
  }
  // True when the far end of `fd` has closed or reset the connection.
  bool ClosedByServer(int fd) {
    // recv returning 0 is an orderly close, and an error other than EAGAIN is a reset. Any data
    // that arrives while waiting is read and thrown away.
    return StepUntil(loop_, [&] {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
      return n == 0 || (n < 0 && errno != EAGAIN);
    });
  }
  // A lone "a" is an older client's bare notice. The server holds it for kLoneNoticeWaitMs before
  // treating it as "take velta.tmp".
  void Notify(int fd) { Send(fd, "a"); }
  void Send(int fd, const std::string& bytes) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE. The whole
    // buffer must go in one call.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Declared before server_, so the loop outlives the server even without the explicit reset in
  // TearDown.
  PollEventLoop loop_;
  fs::path folder_;
  ServerState state_;
  // Set by a test before StartServer, and passed to every server StartServer makes.
  std::function<std::time_t()> clock_;
  std::unique_ptr<ScheduleServer> server_;
  int port_ = 0;
  std::vector<int> peers_;
  std::map<int, std::string> nonces_;
  std::map<int, std::uint64_t> numbers_;
  std::map<int, FrameReader> readers_;
  std::vector<std::string> statuses_;
  std::vector<std::string> file_errors_;
  std::vector<std::string> warnings_;
  std::vector<std::string> server_errors_;
  int published_ = 0;
};

// The caption is the prefix followed by a fixed suffix. The status shows the port text as given
// ("0"), not the port that was bound.
TEST_F(ScheduleServerTest, StartSetsCaptionPortBoxAndListeningText) {
  EXPECT_EQ(server_->Caption(), "総務予定表サーバ veltsrv");
  EXPECT_EQ(server_->PortText(), "0");
  ASSERT_EQ(statuses_.size(), 1u);
  EXPECT_TRUE(statuses_[0].ends_with("  port: 0 番で待機中です"))
      << statuses_[0];
  EXPECT_TRUE(server_errors_.empty());
}

TEST(ScheduleServerDefaults, NoArgumentsGiveThePlainCaptionAndPort701) {
  PollEventLoop loop;
  ::velta::testing::TempFolder folder;  // its key goes there, not here
  ScheduleServer server(loop, "", "");
  server.SetFolder(folder.path());
  // Only the caption and port box are checked, so a failure to listen on the default port is
  // ignored here.
  server.OnServerError = [](const std::string&) {};  // 701 may be taken
  server.StartListening();
  EXPECT_EQ(server.Caption(), "予定表サーバ veltsrv");
  EXPECT_EQ(server.PortText(), "701");
}

// A second server on the port the fixture already holds cannot listen, and the detail carries the
// system's error text.
TEST_F(ScheduleServerTest, PortInUseIsAServerError) {
  ScheduleServer second(loop_, std::to_string(port_), "");
  std::string detail;
  second.OnServerError = [&](const std::string& d) { detail = d; };
  second.StartListening();
  EXPECT_FALSE(second.Listening());
  EXPECT_NE(detail.find("10048 Address already in use"), std::string::npos)
      << detail;
}

// A port text that is not a number also ends in OnServerError with a detail, and the server does
// not listen.
TEST_F(ScheduleServerTest, BadPortTextIsAServerError) {
  ScheduleServer second(loop_, "ななまるいち", "");
  std::string detail;
  second.OnServerError = [&](const std::string& d) { detail = d; };
  second.StartListening();
  EXPECT_FALSE(second.Listening());
  EXPECT_FALSE(detail.empty());
}

// The three rows hold a duplicate address. Closing `c`, the third connection from the first
// address, removes the first row with that address. Rows go from {.1, .2, .1} to {.2, .1}, so rows
// are matched by address and not by connection.
TEST_F(ScheduleServerTest, CountsClientsAndRemovesTheFirstEqualRow) {
  const std::string listening = statuses_.back();
  const int a = Connect("127.0.0.1");
  const int b = Connect("127.0.0.2");
  const int c = Connect("127.0.0.1");
  EXPECT_EQ(statuses_.back(), "現在 3 台接続されています");
  EXPECT_EQ(server_->Rows(),
            (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.1"}));

  ::close(c);
  Forget(c);
  ASSERT_TRUE(StepUntil(loop_, [&] { return server_->ConnectedCount() == 2; }));
  EXPECT_EQ(statuses_.back(), "現在 2 台接続されています");
  EXPECT_EQ(server_->Rows(),
            (std::vector<std::string>{"127.0.0.2", "127.0.0.1"}));

  ::close(b);
  Forget(b);
  ::close(a);
  Forget(a);
  ASSERT_TRUE(StepUntil(loop_, [&] { return server_->ConnectedCount() == 0; }));
  // With no client left, the status goes back to the text shown while listening with nobody
  // connected.
  EXPECT_EQ(statuses_.back(), listening);
  EXPECT_TRUE(server_->Rows().empty());
}

// Neither client said hello, so both get the published list as plain text. The sorted result
// orders by numeric month and day, drops the zero padding ("04,02" becomes "4,2"), and ends every
// line with CR LF, including the last line, which had no line end.
TEST_F(ScheduleServerTest, BareNoticePublishesSortedProposal) {
  const int a = Connect();
  const int b = Connect();
  // One-digit and padded months, two lines of one day, LF and CR LF ends.
  const std::string proposed = EncodeCp932(
      "12,3,佐藤出張\n04,02,山田年休\r\n4,15,鈴木午前半休\r\n"
      "4,2,田中会議\r\n1,20,高橋午後半休");
  WriteFileBytes(folder_ / "velta.tmp", proposed);
  Notify(b);
  const std::string expected = EncodeCp932(
      "1,20,高橋午後半休\r\n4,2,山田年休\r\n4,2,田中会議\r\n"
      "4,15,鈴木午前半休\r\n12,3,佐藤出張\r\n");
  EXPECT_EQ(Receive(a, expected.size()), expected);
  EXPECT_EQ(Receive(b, expected.size()), expected);
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), expected);
  EXPECT_EQ(published_, 1);
  EXPECT_TRUE(file_errors_.empty());
}

// With no "velta.tmp", the bare notice fails with a file error naming that file. The list stays as
// it was and the client stays connected.
TEST_F(ScheduleServerTest, MissingProposalLeavesListAndSendsNothing) {
  const int a = Connect();
  Notify(a);
  ASSERT_TRUE(StepUntil(loop_, [&] { return !file_errors_.empty(); }));
  EXPECT_NE(file_errors_[0].find("velta.tmp"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "1,1,元日\r\n");
  StepFor(loop_, 100);
  char byte;
  // -1 here means no byte was waiting (EAGAIN), so nothing was sent to the client.
  EXPECT_EQ(::recv(a, &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(server_->ConnectedCount(), 1);
}

// An empty proposal still publishes: "velta.lst" becomes empty, but clients get a lone CR LF, so
// they still receive something to reload on.
TEST_F(ScheduleServerTest, EmptyListStillMakesClientsReload) {
  const int a = Connect();
  WriteFileBytes(folder_ / "velta.tmp", "");
  Notify(a);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 1; }));
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "");
  EXPECT_EQ(Receive(a, 2), "\r\n");
}

// Without "velta.lst" the server starts from an empty list and reports no file error.
TEST_F(ScheduleServerTest, MissingListStartsAnEmptyOne) {
  server_.reset();
  fs::remove(folder_ / "velta.lst");
  StartServer();
  const int a = Connect();
  EXPECT_TRUE(file_errors_.empty());
  EXPECT_EQ(statuses_.back(), "現在 1 台接続されています");
  Send(a, Signed(a, ListChange::Add("5,5,x")));
  // The list text of the broadcast, then the sender's answer.
  EXPECT_EQ(Receive(a, 13), "5,5,x\r\n" + EncodeFrame('K', {"1"}));
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "5,5,x\r\n");
}

TEST_F(ScheduleServerTest, ChangesApplyToTheCurrentListWhateverTmpHolds) {
  const int a = Connect();
  const int b = Connect();
  // A stale proposal that an older client left; a change never takes it.
  WriteFileBytes(folder_ / "velta.tmp", "9,9,stale\r\n");
  // "5,05,a" is published as "5,5,a", the form the next change removes.
  Send(a, Signed(a, ListChange::Add("5,05,a")));
  const std::string first = "1,1,元日\r\n5,5,a\r\n";
  EXPECT_EQ(Receive(b, first.size()), first);
  // Two changes sent at once from two clients both land; a removal of a
  // line that is gone already is skipped.
  ListChange modify;
  modify.steps = {{ChangeStep::Op::kRemove, "5,5,a", 0},
                  {ChangeStep::Op::kAdd, "6,1,a2", 0}};
  Send(a, Signed(a, ListChange::Add("3,3,b")));
  Send(b, Signed(b, modify));
  Send(b, Signed(b, ListChange::Remove("7,7,gone")));
  // (Notices that arrive together make one update.)
  const std::string both = "1,1,元日\r\n3,3,b\r\n6,1,a2\r\n";
  // The test waits on the file's content and not on a count of publishes, because notices that
  // arrive together may make a single update.
  ASSERT_TRUE(StepUntil(
      loop_, [&] { return ReadFileBytes(folder_ / "velta.lst") == both; }));
  const int published = published_;
  // A line written into velta.lst by another program is not lost either.
  WriteFileBytes(folder_ / "velta.lst", "2,2,hand\r\n");
  Send(a, Signed(a, ListChange::DeleteMonth(3)));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == published + 1; }));
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "2,2,hand\r\n");
  // Such a file may be out of order; what is published is sorted.
  WriteFileBytes(folder_ / "velta.lst", "3,3,z\r\n1,2,y\r\n");
  Send(a, Signed(a, ListChange::Add("2,2,x")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == published + 2; }));
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"),
            "1,2,y\r\n2,2,x\r\n3,3,z\r\n");
}

// A malformed line that the sort writes in a form it would place elsewhere
// ("012,3,z" is written "12,3,z", a December date) is placed by the next
// publish, as a full sort would, not merged around.
TEST_F(ScheduleServerTest, ALineTheSortWouldStillMoveIsPlacedByTheNextPublish) {
  WriteFileBytes(folder_ / "velta.lst", "2,1,a\r\n12,1,b\r\n");
  const int a = Connect();
  int published = published_;
  Send(a, Signed(a, ListChange::Add("012,3,z")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == published + 1; }));
  // After the first publish the added line sits first, written "12,3,z", while the other lines
  // stay where they were.
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"),
            "12,3,z\r\n2,1,a\r\n12,1,b\r\n");
  published = published_;
  Send(a, Signed(a, ListChange::Add("3,3,c")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == published + 1; }));
  // The next publish places it after "12,1,b", as a full sort would.
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"),
            "2,1,a\r\n3,3,c\r\n12,1,b\r\n12,3,z\r\n");
}

TEST_F(ScheduleServerTest, NoticeSplitOverManySendsIsPutTogether) {
  const int a = Connect();
  const std::string notice = Signed(a, ListChange::Add("4,4,x"));
  // One byte per send with 5 ms of loop steps between them, so the server sees the notice arrive
  // in many small pieces.
  for (char byte : notice) {
    Send(a, std::string(1, byte));
    StepFor(loop_, 5);
  }
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 1; }));
  EXPECT_EQ(server_->PublishedLines(), (LineList{"1,1,元日", "4,4,x"}));
}

// The bare notice takes the proposal once. A later signed change builds on the result. The second
// bare notice, with "velta.tmp" untouched, must publish nothing.
TEST_F(ScheduleServerTest, StrayBytesAndUnchangedTmpPublishNothing) {
  const int a = Connect();
  const int b = Connect();
  // An older client's proposal is taken once.
  WriteFileBytes(folder_ / "velta.tmp", "8,8,old\r\n");
  Notify(a);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 1; }));
  Send(a, Signed(a, ListChange::Add("9,9,new")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 2; }));
  Notify(a);
  // Waits twice the lone-notice wait plus 100 ms, 500 ms in all, so a held "a" would surely have
  // been acted on.
  StepFor(loop_, 2 * ScheduleServer::kLoneNoticeWaitMs + 100);
  EXPECT_EQ(published_, 2);
  // A web browser's request: dropped, nothing published.
  Send(b, "GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ClosedByServer(b));
  Forget(b);
  EXPECT_EQ(published_, 2);
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "8,8,old\r\n9,9,new\r\n");
}

// The client is reset instead of closed. The server drops only that connection and its row, stays
// listening, and reports no server error.
TEST_F(ScheduleServerTest, ResetClientIsDroppedAndOthersServed) {
  const int a = Connect();
  const int b = Connect("127.0.0.2");
  CloseWithReset(b);
  Forget(b);
  ASSERT_TRUE(StepUntil(loop_, [&] { return server_->ConnectedCount() == 1; }));
  EXPECT_EQ(server_->Rows(), std::vector<std::string>{"127.0.0.1"});
  WriteFileBytes(folder_ / "velta.tmp", "5,5,x\r\n");
  Notify(a);
  // The bare notice's list is exactly the 7 bytes of "velta.tmp", so "1,1,元日" is gone.
  EXPECT_EQ(Receive(a, 7), "5,5,x\r\n");
  EXPECT_TRUE(server_errors_.empty());
  EXPECT_TRUE(server_->Listening());
}

TEST_F(ScheduleServerTest, FloodingClientIsDroppedWithoutEndlessUpdates) {
  const int a = Connect();
  const int flood = Connect("127.0.0.2");
  WriteFileBytes(folder_ / "velta.tmp", "5,5,x\r\n");
  // One MiB of bytes that never form a notice. They are sent without blocking, step by step, until
  // the server has cut the connection.
  const std::string garbage(1 << 20, 'g');
  std::size_t sent = 0;
  ASSERT_TRUE(StepUntil(loop_, [&] {
    const ssize_t n =
        ::send(flood, garbage.data() + sent, garbage.size() - sent,
               MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
    return server_->ConnectedCount() == 1;
  }));
  EXPECT_TRUE(ClosedByServer(flood));
  ASSERT_EQ(warnings_.size(), 1u);
  // The warning names the dropped peer's address, not the address of the client still connected.
  EXPECT_TRUE(warnings_[0].starts_with("127.0.0.2: ")) << warnings_[0];
  // At most one update per kilobyte received before the cut.
  EXPECT_LE(published_, 65);
  const int published = published_;
  // The client that stayed connected is still served after the flood.
  Notify(a);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == published + 1; }));
}

TEST_F(ScheduleServerTest, SlowReaderDoesNotHoldUpOthers) {
  // A 4096-byte receive buffer makes this client's window small, so a MiB-sized list backs up in
  // the server's outbox for it.
  const int slow = Connect("127.0.0.1", 4096);
  const int fast = Connect();
  std::string big;
  while (big.size() < (1u << 20)) big += "12,31,大掃除の打ち合わせ\r\n";
  big = EncodeCp932(big);
  // Each round appends one more line, so every round's proposal differs from the last one and is
  // published again.
  for (int round = 0; round < 2; ++round) {
    big += "1,1,x\r\n";
    WriteFileBytes(folder_ / "velta.tmp", big);
    Notify(fast);
    // The fast client gets each whole list before the next round, even while the slow client has
    // not read.
    EXPECT_EQ(Receive(fast, big.size()).size(), big.size());
  }
  EXPECT_EQ(server_->ConnectedCount(), 2);
  // The slow reader gets its bytes once it reads.
  EXPECT_GE(Receive(slow, big.size()).size(), big.size());
}

TEST_F(ScheduleServerTest, StopClosesClientsKeepsRowsAndCanRestart) {
  const int a = Connect();
  const int b = Connect();
  // Stopping closes every client but keeps their rows, and clears the status to an empty text.
  server_->StopListening();
  EXPECT_FALSE(server_->Listening());
  EXPECT_EQ(server_->Status(), "");
  EXPECT_TRUE(ClosedByServer(a));
  EXPECT_TRUE(ClosedByServer(b));
  EXPECT_EQ(server_->Rows().size(), 2u);

  server_->StartListening();
  ASSERT_TRUE(server_->Listening());
  // Port "0" makes a restart bind a new free port, so the fixture's port must be read again before
  // Connect.
  port_ = std::stoi(
      server_->Listener().LocalPort(server_->Listener().SocketHandle()));
  Connect();
  // The new connection's row is added after the two kept rows, while the count shown restarts at
  // one.
  EXPECT_EQ(server_->Rows().size(), 3u);
  EXPECT_EQ(statuses_.back(), "現在 1 台接続されています");
}

TEST_F(ScheduleServerTest, ChangesWithoutTheKeysProofAreRefused) {
  const int a = Connect();
  const std::string before = ReadFileBytes(folder_ / "velta.lst");
  // A key filled with one repeated byte value stands in for any key that is not the folder's key.
  FolderKey wrong;
  wrong.bytes.fill(7);
  const auto with_key = [&](const FolderKey& key, std::uint64_t number,
                            const std::string& nonce) {
    const std::string payload =
        EncodeSignedPayload({ListChange::Add("5,5,x"), "", ""});
    return SignNotice(key, nonce, number, payload);
  };
  const std::string good = Signed(a, ListChange::Add("5,5,x"), 1);
  // The MAC is the last kMacHexDigits characters before the first CR LF of the signed notice's
  // header line. The truncated and oversized cases are built from it.
  const std::string mac = good.substr(good.find("\r\n") - kMacHexDigits,
                                     kMacHexDigits);
  struct Case {
    const char* name;
    std::string bytes;
    std::string answer;  // the frame the sender gets
  } cases[] = {
      {"unsigned-add", EncodeChangeNotice(ListChange::Add("5,5,x")),
       EncodeFrame('X', {"0", "mac"})},
      {"unsigned-remove", EncodeChangeNotice(ListChange::Remove("1,1,元日")),
       EncodeFrame('X', {"0", "mac"})},
      {"unsigned-delete-month",
       EncodeChangeNotice(ListChange::DeleteMonth(1)),
       EncodeFrame('X', {"0", "mac"})},
      {"unsigned-keep-month", EncodeChangeNotice(ListChange::KeepOnlyMonth(2)),
       EncodeFrame('X', {"0", "mac"})},
      {"unsigned-replace", "a:3\r\nR\r\n", EncodeFrame('X', {"0", "mac"})},
      {"unsigned-empty", "a:0\r\n", EncodeFrame('X', {"0", "mac"})},
      {"wrong-key", with_key(wrong, 1, nonces_[a]),
       EncodeFrame('X', {"1", "mac"})},
      {"other-connection", with_key(*ReadFolderKey(folder_).key, 1,
                                    NewConnectionNonce()),
       EncodeFrame('X', {"1", "mac"})},
      {"mac-truncated",
       "A:" + std::to_string(good.size() - good.find("\r\n") - 2) + " 1 " +
           mac.substr(0, 63) + good.substr(good.find("\r\n")),
       EncodeFrame('X', {"1", "mac"})},
      {"mac-oversized",
       "A:" + std::to_string(good.size() - good.find("\r\n") - 2) + " 1 " +
           mac + "00" + good.substr(good.find("\r\n")),
       EncodeFrame('X', {"1", "mac"})},
      {"bad-payload", "A:5 1 " + mac + "\r\n?x\r\nx",
       EncodeFrame('X', {"1", "mac"})},
  };
  // All the refused cases use number 1, and the good notice numbered 1 is still taken afterwards,
  // so refused notices do not use up their number.
  for (const Case& c : cases) {
    Send(a, c.bytes);
    EXPECT_EQ(Receive(a, c.answer.size()), c.answer) << c.name;
  }
  // None of the refused notices reached the list or the publish count.
  EXPECT_EQ(published_, 0);
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), before);
  ASSERT_FALSE(warnings_.empty());
  EXPECT_TRUE(warnings_[0].starts_with("127.0.0.1: ")) << warnings_[0];

  // The real thing is taken once; the same notice again is a replay.
  Send(a, good);
  const std::string published = "1,1,元日\r\n5,5,x\r\n";
  EXPECT_EQ(Receive(a, published.size() + 6),
            published + EncodeFrame('K', {"1"}));
  // The same bytes again carry a number the connection has already taken, so the answer is
  // "replay" and nothing is published.
  Send(a, good);
  EXPECT_EQ(Receive(a, 13), EncodeFrame('X', {"1", "replay"}));
  EXPECT_EQ(published_, 1);
  // A garbage key file: every signed notice is refused, with the reason
  // on the log, and the list stays.
  const std::string next = Signed(a, ListChange::Add("6,6,y"), 2);
  WriteFileBytes(folder_ / "velta.key", "garbage\r\n");
  Send(a, next);
  EXPECT_EQ(Receive(a, 10), EncodeFrame('X', {"2", "key"}));
  ASSERT_FALSE(file_errors_.empty());
  EXPECT_NE(file_errors_.back().find("velta.key が壊れています"),
            std::string::npos);
  EXPECT_EQ(published_, 1);
}

// A client that sends kClientHello is answered with frame H. From then on a publish reaches it as
// a P frame, while the older connection still gets the list as text.
TEST_F(ScheduleServerTest, ClientsThatSayHelloGetFramesOthersTheList) {
  const int framed = Connect();
  const int older = Connect("127.0.0.2");
  Send(framed, std::string(kClientHello));
  EXPECT_EQ(Receive(framed, 4), EncodeFrame('H'));
  Send(framed, Signed(framed, ListChange::Add("5,5,x")));
  EXPECT_EQ(Receive(framed, 8), EncodeFrame('P') + EncodeFrame('K', {"1"}));
  EXPECT_EQ(Receive(older, 19), "1,1,元日\r\n5,5,x\r\n");
  // A key made anew while clients run: the next notice signed with the old
  // key is refused, the one signed with the new key taken.
  const std::string stale = Signed(framed, ListChange::Add("6,6,y"));
  CreateFolderKey(folder_);
  Send(framed, stale);
  EXPECT_EQ(Receive(framed, 10), EncodeFrame('X', {"2", "mac"}));
  Send(framed, Signed(framed, ListChange::Add("6,6,y")));
  // Number 3, because the counter in Signed also counted the refused notice 2.
  EXPECT_EQ(Receive(framed, 8), EncodeFrame('P') + EncodeFrame('K', {"3"}));
  EXPECT_EQ(server_->PublishedLines(),
            (LineList{"1,1,元日", "5,5,x", "6,6,y"}));
}

TEST_F(ScheduleServerTest, EveryChangeIsJournaledAndTheHistoryIsAnswered) {
  const int a = Connect();
  Send(a, std::string(kClientHello));
  EXPECT_EQ(Receive(a, 4), EncodeFrame('H'));
  Send(a, Signed(a, ListChange::Add("5,5,x")));
  EXPECT_EQ(Receive(a, 8), EncodeFrame('P') + EncodeFrame('K', {"1"}));
  // Id 1 and the member, address, road and added line expected in the journal. The time is set to
  // 0 on both sides, because it depends on the clock.
  const ChangeRecord expected{1, 0, "佐藤", "127.0.0.1", "入力画面",
                              {"5,5,x"}, {}};
  {
    Journal journal(folder_ / kJournalFileName, Journal::Mode::kRead);
    std::vector<ChangeRecord> history = journal.History({});
    ASSERT_EQ(history.size(), 1u);
    history[0].time = 0;
    EXPECT_EQ(history[0], expected);
  }
  // A sort that changes no line makes no record.
  Send(a, Signed(a, ListChange{}));
  EXPECT_EQ(Receive(a, 8), EncodeFrame('P') + EncodeFrame('K', {"2"}));

  // The web side's list of recent changes follows every record.
  std::vector<std::int64_t> told;
  server_->OnHistoryChanged =
      [&told](std::shared_ptr<const std::vector<ChangeRecord>> records) {
        told.clear();
        for (const ChangeRecord& r : *records) told.push_back(r.id);
      };
  // TellHistory reports the journal as it is now: the one record so far.
  server_->TellHistory();
  EXPECT_EQ(told, std::vector<std::int64_t>{1});
  Send(a, Signed(a, ListChange::Remove("5,5,x")));
  EXPECT_EQ(Receive(a, 8), EncodeFrame('P') + EncodeFrame('K', {"3"}));
  // The handler is called again without TellHistory after the removal is recorded, newest first.
  EXPECT_EQ(told, (std::vector<std::int64_t>{2, 1}));
  Send(a, Signed(a, ListChange::Add("5,5,x")));
  EXPECT_EQ(Receive(a, 8), EncodeFrame('P') + EncodeFrame('K', {"4"}));

  // A payload with no change and a count of 1 asks for the newest change. This is notice 5 on this
  // connection: add, empty, remove, add, then the request.
  Send(a, SignedPayload(a, EncodeSignedPayload({{}, "", "", 1})));
  const ServerFrame frame = NextFrame(a);
  ASSERT_EQ(frame.kind, 'J');
  // The J frame's first field echoes the request's notice number.
  EXPECT_EQ(frame.fields[0], "5");
  Cp932Converter converter;
  std::optional<std::vector<ChangeRecord>> decoded =
      DecodeHistory(frame.body, converter);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 1u);
  (*decoded)[0].time = 0;
  ChangeRecord newest = expected;
  // Ids run 1, 2, 3, because the empty change made no record, so the re-add is id 3.
  newest.id = 3;  // the same line added again
  EXPECT_EQ((*decoded)[0], newest);
}

TEST_F(ScheduleServerTest, NothingIsPublishedThatTheJournalCannotRecord) {
  server_.reset();
  // 4096 bytes of one letter are not a journal the server can open, so it says so at start.
  WriteFileBytes(folder_ / kJournalFileName, std::string(4096, 'x'));
  StartServer();
  ASSERT_FALSE(file_errors_.empty());
  EXPECT_NE(file_errors_.back().find("データベースではないか、壊れています"),
            std::string::npos);
  const int a = Connect();
  Send(a, std::string(kClientHello));
  EXPECT_EQ(Receive(a, 4), EncodeFrame('H'));
  Send(a, Signed(a, ListChange::Add("5,5,x")));
  // A change that cannot be recorded is answered F with its number, and the list stays as it was.
  EXPECT_EQ(Receive(a, 6), EncodeFrame('F', {"1"}));
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "1,1,元日\r\n");
  EXPECT_EQ(published_, 0);

  // Mended: the next change is recorded and published.
  fs::remove(folder_ / kJournalFileName);
  Send(a, Signed(a, ListChange::Add("5,5,x")));
  EXPECT_EQ(Receive(a, 8), EncodeFrame('P') + EncodeFrame('K', {"2"}));

  // The list cannot be written: the record made for it goes again.
  ::velta::testing::FaultyFileSystem full;
  full.fail_write = ::velta::testing::Named("velta.lst");
  full.error_number = ENOSPC;
  server_->SetFileSystem(full);
  Send(a, Signed(a, ListChange::Add("6,6,y")));
  // The list write fails after the record is made. That record is taken out again, so the journal
  // still holds one record and its digest matches the list on disk.
  EXPECT_EQ(Receive(a, 6), EncodeFrame('F', {"3"}));
  server_->SetFileSystem(FileSystem::Default());
  Journal journal(folder_ / kJournalFileName, Journal::Mode::kRead);
  EXPECT_EQ(journal.History({}).size(), 1u);
  EXPECT_EQ(journal.Digest(), ListDigest::Of(LoadLines(folder_ / "velta.lst")));
}

TEST_F(ScheduleServerTest, PastMonthsAreTidiedOnceAndMissedOnesCaughtUp) {
  server_.reset();
  WriteFileBytes(folder_ / "velta.lst",
                 "10,1,a\r\n11,1,b\r\n12,1,c\r\n1,1,d\r\n2,1,e\r\n3,1,f\r\n");
  // tm_isdst = -1 lets mktime decide daylight saving for itself.
  std::tm at{};
  at.tm_year = 2027 - 1900;
  at.tm_mon = 1;  // 1 February 2027
  at.tm_mday = 1;
  at.tm_hour = 0;
  at.tm_min = 5;
  at.tm_isdst = -1;
  std::time_t now = std::mktime(&at);
  // The clock reads `now` by reference, so assigning `now` later moves the server's clock.
  clock_ = [&now] { return now; };
  // Keeping 1 past month: on the first of a month, the month 2 months back is removed. From
  // February that is December.
  state_.keep_past_months = 1;
  StartServer();
  // December goes; January and February stay.
  EXPECT_EQ(server_->PublishedLines(),
            (LineList{"1,1,d", "2,1,e", "3,1,f", "10,1,a", "11,1,b"}));
  server_->Tidy();
  // A second Tidy on the same day removes nothing more.
  EXPECT_EQ(server_->PublishedLines().size(), 5u);  // once a month

  // Down through March: on 2 April both January and February are due.
  at.tm_mon = 3;
  at.tm_mday = 2;
  now = std::mktime(&at);
  server_->Tidy();
  EXPECT_EQ(server_->PublishedLines(),
            (LineList{"3,1,f", "10,1,a", "11,1,b"}));
  Journal journal(folder_ / kJournalFileName, Journal::Mode::kRead);
  const std::vector<ChangeRecord> history = journal.History({});
  // Newest first: the catch-up tidy, the December tidy, and the record of the list as the server
  // found it at start.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[2].road, "直接編集");  // the list written for this test
  EXPECT_EQ(history[0].road, "整理");
  EXPECT_EQ(history[0].removed, (LineList{"1,1,d", "2,1,e"}));
  EXPECT_EQ(history[1].removed, LineList{"12,1,c"});
}

TEST_F(ScheduleServerTest, AValidNoticeBeforeStrayBytesIsApplied) {
  const int a = Connect();
  // The notice and the stray bytes come in one send: the complete notice is applied before the
  // stray bytes get the connection dropped.
  Send(a, Signed(a, ListChange::Add("5,5,x")) + "GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ClosedByServer(a));
  Forget(a);
  EXPECT_EQ(published_, 1);
  EXPECT_EQ(server_->PublishedLines(), (LineList{"1,1,元日", "5,5,x"}));
}

TEST_F(ScheduleServerTest, AnOlderClientsProposalKeepsWhatOthersPublished) {
  const int older = Connect();
  const int newer = Connect();
  // The older client proposes the list it loaded with its line added, while
  // a newer client adds another line that it has not loaded yet.
  WriteFileBytes(folder_ / "velta.tmp", "1,1,元日\r\n9,24,Sato\r\n");
  Send(newer, Signed(newer, ListChange::Add("2,2,new")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 1; }));
  Notify(older);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 2; }));
  const LineList all = {"1,1,元日", "2,2,new", "9,24,Sato"};
  // The merge keeps the newer client's line, which the older proposal lacked, so nothing is lost.
  EXPECT_EQ(server_->PublishedLines(), all);
  // It loaded that list and proposes it with one line more: nothing is
  // doubled.
  WriteFileBytes(folder_ / "velta.tmp",
                 "1,1,元日\r\n2,2,new\r\n3,3,x\r\n9,24,Sato\r\n");
  Notify(older);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 3; }));
  // The proposal already holds "2,2,new", and the merge does not add it a second time.
  EXPECT_EQ(server_->PublishedLines(),
            (LineList{"1,1,元日", "2,2,new", "3,3,x", "9,24,Sato"}));
  // A newer client removes the older client's line; the older client adds
  // it again, and its "velta.tmp" is byte for byte what it wrote before:
  // written anew, it is taken.
  Send(newer, Signed(newer, ListChange::Remove("9,24,Sato")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 4; }));
  // The file is removed and written anew with the same bytes. That counts as a new proposal, while
  // a stray notice with the file untouched does not.
  fs::remove(folder_ / "velta.tmp");
  WriteFileBytes(folder_ / "velta.tmp",
                 "1,1,元日\r\n2,2,new\r\n3,3,x\r\n9,24,Sato\r\n");
  Notify(older);
  ASSERT_TRUE(StepUntil(loop_, [&] { return published_ == 5; }));
  EXPECT_EQ(server_->PublishedLines(),
            (LineList{"1,1,元日", "2,2,new", "3,3,x", "9,24,Sato"}));
  // A stray notice with the file untouched publishes nothing.
  Notify(older);
  StepFor(loop_, 2 * ScheduleServer::kLoneNoticeWaitMs + 100);
  EXPECT_EQ(published_, 5);
}

class NoticeTest : public ScheduleServerTest {
 protected:
  // Four rows in this order: first address, an address with no listener, first address again,
  // second address.
  void SetUp() override {
    ScheduleServerTest::SetUp();
    int port = 0;
    // Both listeners share one port, chosen by the first call and reused by the second, which
    // becomes the notice port for every row.
    first_ = ListenOn("127.0.0.1", &port);
    second_ = ListenOn("127.0.0.2", &port);
    ASSERT_GE(first_, 0);
    ASSERT_GE(second_, 0);
    server_->SetNoticePort(std::to_string(port));
    // The clock is today at a fixed local time, built with localtime_r and mktime, so the H:mm:ss
    // stamp is known in advance.
    std::tm at{};
    const std::time_t now = std::time(nullptr);
    ::localtime_r(&now, &at);
    at.tm_hour = 14;
    at.tm_min = 3;
    at.tm_sec = 27;
    const std::time_t fixed = std::mktime(&at);
    server_->SetClock([fixed] { return fixed; });
    Connect("127.0.0.1");
    Connect("127.0.0.3");  // nobody listens for notices there
    Connect("127.0.0.1");
    Connect("127.0.0.2");
  }
  void TearDown() override {
    ::close(first_);
    ::close(second_);
    ScheduleServerTest::TearDown();
  }
  int first_ = -1;
  int second_ = -1;
};

TEST_F(NoticeTest, ToAllReachesEveryReachableRow) {
  server_->SendNoticeToAll("会議室変更");
  // Sent from the loop: nothing waited for the rows.
  ASSERT_TRUE(
      StepUntil(loop_, [&] { return server_->NoticesUnderWay() == 0; }));
  const std::string expected =
      EncodeCp932("14:03:27 サーバーから 会議室変更 とのことです");
  // Rows 0 and 2 share the first address, so it gets two messages. Row 1 has no listener and is
  // passed over without error.
  EXPECT_EQ(TakeMessages(first_),
            (std::vector<std::string>{expected, expected}));
  EXPECT_EQ(TakeMessages(second_), std::vector<std::string>{expected});
}

TEST_F(NoticeTest, ToSelectedRowOnly) {
  // Row 3 is the second address, the only row sent to.
  server_->SendNoticeToRow(3, "至急");
  ASSERT_TRUE(
      StepUntil(loop_, [&] { return server_->NoticesUnderWay() == 0; }));
  EXPECT_TRUE(TakeMessages(first_).empty());
  EXPECT_EQ(TakeMessages(second_),
            std::vector<std::string>{
                EncodeCp932("14:03:27 サーバーから 至急 とのことです")});
  // Row 4 is past the last row and -1 is before the first, so neither starts a delivery.
  server_->SendNoticeToRow(4, "至急");
  server_->SendNoticeToRow(-1, "至急");
  EXPECT_EQ(server_->NoticesUnderWay(), 0u);
  EXPECT_TRUE(TakeMessages(second_).empty());
}

TEST_F(NoticeTest, FailedWriteOfTheListIsToldToTheSender) {
  ::velta::testing::FaultyFileSystem full;
  full.fail_write = ::velta::testing::Named("velta.lst");
  full.error_number = ENOSPC;
  server_->SetFileSystem(full);
  // peers_[3] is the fourth connection, the one from the second address, where second_ listens.
  const int sender = peers_[3];  // 127.0.0.2
  Send(sender, Signed(sender, ListChange::Add("5,5,x")));
  ASSERT_TRUE(StepUntil(loop_, [&] { return !file_errors_.empty(); }));
  EXPECT_EQ(published_, 0);
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), "1,1,元日\r\n");
  ASSERT_TRUE(
      StepUntil(loop_, [&] { return server_->NoticesUnderWay() == 0; }));
  // The sender hears of the failed save as a notice on its notice port, and no other row is told.
  const std::vector<std::string> told = TakeMessages(second_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(EncodeCp932("予定表を保存できませんでした")),
            std::string::npos);
  EXPECT_TRUE(TakeMessages(first_).empty());
  server_->SetFileSystem(FileSystem::Default());
}

TEST_F(NoticeTest, AOneShotSenderHearsThatItsNoticeFailed) {
  ::velta::testing::FaultyFileSystem full;
  full.fail_write = ::velta::testing::Named("velta.lst");
  full.error_number = ENOSPC;
  server_->SetFileSystem(full);
  WriteFileBytes(folder_ / "velta.tmp", "5,5,x\r\n");
  // A one-shot sender: it connects, sends a bare notice and closes. The failure is still sent to
  // its address after the connection is gone.
  const int sender = Connect("127.0.0.2");
  Send(sender, "a");
  ::close(sender);
  Forget(sender);
  ASSERT_TRUE(StepUntil(loop_, [&] { return !file_errors_.empty(); }));
  ASSERT_TRUE(
      StepUntil(loop_, [&] { return server_->NoticesUnderWay() == 0; }));
  const std::vector<std::string> told = TakeMessages(second_);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(EncodeCp932("予定表を保存できませんでした")),
            std::string::npos);
  server_->SetFileSystem(FileSystem::Default());
}

TEST_F(NoticeTest, EmptyOrUnencodableTextSendsNothing) {
  server_->SendNoticeToAll("");
  server_->SendNoticeToRow(0, "");
  // Text that CP932 cannot hold throws before any delivery starts. Empty texts return without
  // sending.
  EXPECT_THROW(server_->SendNoticeToAll("休み😀"), EncodingError);
  EXPECT_TRUE(TakeMessages(first_).empty());
  EXPECT_TRUE(TakeMessages(second_).empty());
}

}  // namespace
}  // namespace velta
