// "反映" of the entry input dialog over plain views, real files in a
// temporary folder, and a loopback server standing in for the linked peer's.
#include "client/entry/entry_input_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/common/field_text.h"
#include "client/common/main_window_fakes.h"
#include "net/poll_event_loop.h"
#include "net/tcp_server.h"
#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/server_frames.h"
#include "schedule/test_support.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using testing::FakeScheduleViews;
using testing::FaultyFileSystem;
using ::testing::HasSubstr;
using testing::Named;
using testing::ReadBytes;
using testing::StepFor;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;
using enum ScheduleView;

// CP932 bytes of a UTF-8 literal, as files and views hold them.
std::string Sjis(std::string_view utf8) { return EncodeCp932(utf8); }

// Encodes each UTF-8 line to CP932 and keeps the order, because views and list files hold CP932
// bytes; for example {"5,3,山田年休"} becomes a one-line list of those bytes.
LineList SjisLines(std::initializer_list<std::string_view> lines) {
  LineList out;
  for (std::string_view line : lines) out.push_back(Sjis(line));
  return out;
}

// The bytes a list file holds for these lines, joined the same way the logic writes "velta.tmp",
// so whole files can be compared byte for byte.
std::string FileText(std::initializer_list<std::string_view> lines) {
  return JoinLines(SjisLines(lines));
}

// One OnMessage call, kept in call order so tests can check both the box kind and its exact text.
struct Message {
  ShellMessage kind;
  std::string text;
};

class EntryInputLogicTest : public ::testing::Test {
 protected:
  // Writes one two-line list to "velta.lst" and into all three views, so the reloader and the
  // views start out agreeing. SendChange and OnMessage are bound to recorders, so no server
  // connection or message box is needed.
  EntryInputLogicTest() {
    const LineList published = SjisLines({"5,3,山田年休", "12,24,佐藤出張"});
    WriteBytes(folder_ / "velta.lst", JoinLines(published));
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views_.SetSpecialDayList(view, published);
    }
    // Counts notices and keeps each change; the month view's earlier list is not checked here.
    logic_.SendChange = [this](const ListChange& change, const LineList&) {
      ++notices_;
      changes_.push_back(change);
    };
    logic_.OnMessage = [this](ShellMessage kind, const std::string& text) {
      messages_.push_back({kind, text});
    };
  }

  // Fills the dialog as a user would: the day, a member, a text.
  void Fill(int month, int day, std::string member, std::string text) {
    logic_.OpenForDay(month, day);
    logic_.SetMemberName(std::move(member));
    logic_.SetEntryText(std::move(text));
  }

  // Reads the local "velta.tmp" back as lines, which is what the server would be offered.
  LineList Proposed() const {
    return SplitLines(ReadBytes(folder_ / "velta.tmp"));
  }

  // Members are built in declaration order, so the loop, folder, file system, views and settings
  // exist before reloader_ and logic_ take references to them. They are destroyed in reverse
  // order, so logic_ goes first.
  PollEventLoop loop_;
  TempFolder folder_;
  FaultyFileSystem files_;
  FakeScheduleViews views_;
  TClientSettings settings_;
  // Shares the views and folder with logic_; its LoadFailed state is what Apply checks before
  // proposing anything.
  ScheduleReloader reloader_{views_, folder_.path(), files_};
  EntryInputLogic logic_{views_, reloader_,      settings_,
                         loop_,  folder_.path(), files_};
  int notices_ = 0;
  std::vector<ListChange> changes_;
  std::vector<Message> messages_;
};

// Each case first resets the views to a single line, so the proposal is always that line plus the
// new one. The member and text are joined with no separator: 7, 9, "山田", "会議" gives "7,9,山田会議".
// Expected lines are also passed through SjisLines, so the wave-dash case passes only if both
// characters encode to the same CP932 bytes.
TEST_F(EntryInputLogicTest, AnEntryBecomesTheLastLineOfTheProposedList) {
  struct Case {
    const char* name;
    int month;
    int day;
    const char* member;
    const char* text;
    const char* line;
  };
  const Case kCases[] = {
      {"plain", 7, 9, "山田", "会議", "7,9,山田会議"},
      {"two-digit-fields", 12, 3, "佐藤", "午後半休", "12,3,佐藤午後半休"},
      {"empty-member", 5, 3, "", "年休", "5,3,年休"},
      {"full-width-comma-is-text", 1, 31, "山田，佐藤", "会議",
       "1,31,山田，佐藤会議"},
      {"wave-dash-look-alike", 2, 1, "鈴木", "9時〜12時", "2,1,鈴木9時～12時"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views_.SetSpecialDayList(view, SjisLines({"5,3,山田年休"}));
    }
    Fill(c.month, c.day, c.member, c.text);
    EXPECT_TRUE(logic_.Apply());
    EXPECT_EQ(Proposed(), SjisLines({"5,3,山田年休", c.line}));
  }
  // Five cases, so five notices, one for each Apply.
  EXPECT_EQ(notices_, 5);
  EXPECT_TRUE(messages_.empty());
}

// Removing "velta.lst" makes TrayRestored throw, which leaves the reloader marked as failed. Apply
// then throws before building the line, so no file, notice or view changes. The kept text lets the
// retry after a good load go through without filling the dialog again.
TEST_F(EntryInputLogicTest, RefusesWhileTheListFailedToLoad) {
  std::filesystem::remove(folder_ / "velta.lst");
  EXPECT_ANY_THROW(reloader_.TrayRestored());
  Fill(7, 9, "山田", "会議");
  try {
    logic_.Apply();
    ADD_FAILURE() << "no refusal";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), kListNotLoadedMessage);
  }
  EXPECT_EQ(notices_, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
  EXPECT_EQ(logic_.EntryText(), "会議");
  // Once a load succeeds the entry goes.
  WriteBytes(folder_ / "velta.lst", FileText({"5,3,山田年休"}));
  reloader_.TrayRestored();
  EXPECT_TRUE(logic_.Apply());
  EXPECT_EQ(notices_, 1);
}

// PublishLocally appends the line to all three views, but ReloadWeekStrip then reads the week
// strip back from "velta.lst". Because the new line is not in that file, the week view shows only
// the published two lines.
TEST_F(EntryInputLogicTest, AddingShowsInMonthAndDayViewsAndWeekStripWaits) {
  logic_.SetLinked(false);
  Fill(7, 9, "山田", "会議");
  ASSERT_TRUE(logic_.Apply());

  const LineList with_entry =
      SjisLines({"5,3,山田年休", "12,24,佐藤出張", "7,9,山田会議"});
  EXPECT_EQ(views_.SpecialDayList(kMonth), with_entry);
  EXPECT_EQ(views_.SpecialDayList(kDay), with_entry);
  // The week strip shows the published list until the broadcast.
  EXPECT_EQ(views_.SpecialDayList(kWeek),
            SjisLines({"5,3,山田年休", "12,24,佐藤出張"}));
  // The proposal is the day view's earlier lines followed by the new one.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), JoinLines(with_entry));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(changes_.at(0), ListChange::Add(Sjis("7,9,山田会議")));
  EXPECT_EQ(logic_.EntryText(), "");
  EXPECT_EQ(logic_.MemberName(), "");
}

// The proposal is built from the day view, not from disk, so the lines of an opened list are
// proposed even though "velta.lst" still holds the fixture's two lines.
TEST_F(EntryInputLogicTest, AnOpenedListIsProposedWithTheNewLine) {
  // A list opened from another file stands in all three views.
  const LineList opened = SjisLines({"1,1,元日当番", "3,3,ひな祭り"});
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    views_.SetSpecialDayList(view, opened);
  }
  Fill(4, 1, "", "入社式");
  ASSERT_TRUE(logic_.Apply());
  EXPECT_EQ(Proposed(),
            SjisLines({"1,1,元日当番", "3,3,ひな祭り", "4,1,入社式"}));
}

// QuickFill appends with no separator, and OpenForDay clears only the text, so the chosen member
// name and the new day survive a reopening.
TEST_F(EntryInputLogicTest, QuickFillWordsAccumulateAndOpeningClearsTheText) {
  logic_.OpenForDay(3, 14);
  logic_.SetMemberName("山田");
  for (const char* word : {"午前半休", "出張", "年休"}) logic_.QuickFill(word);
  EXPECT_EQ(logic_.EntryText(), "午前半休出張年休");

  logic_.OpenForDay(3, 15);
  EXPECT_EQ(logic_.EntryText(), "");
  EXPECT_EQ(logic_.MemberName(), "山田");
  EXPECT_EQ(logic_.Day(), 15);
}

// Apply clears the member name, and OpenForDay fills only an empty name from usename, so the own
// name returns after an entry but not after a cancel.
TEST_F(EntryInputLogicTest, AnEmptyMemberNameStartsAsTheOwnName) {
  settings_.usename = "鈴木";
  logic_.OpenForDay(3, 14);
  EXPECT_EQ(logic_.MemberName(), "鈴木");
  // A name chosen and then left by a cancel stays for the next opening.
  logic_.SetMemberName("山田");
  logic_.OpenForDay(3, 15);
  EXPECT_EQ(logic_.MemberName(), "山田");
  // After an entry the name is cleared, and the next opening starts again
  // with the own name.
  logic_.SetEntryText("会議");
  ASSERT_TRUE(logic_.Apply());
  logic_.OpenForDay(3, 16);
  EXPECT_EQ(logic_.MemberName(), "鈴木");
}

// With an empty text, Apply skips the comma and line-end checks, so even "山田,佐藤" is not refused.
// It still clears the name and returns true without writing anything.
TEST_F(EntryInputLogicTest, AnEmptyTextAddsNothingAndCloses) {
  Fill(7, 9, "山田,佐藤", "");
  EXPECT_TRUE(logic_.Apply());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(views_.SpecialDayList(kDay).size(), 2u);
  EXPECT_EQ(logic_.MemberName(), "");
  EXPECT_TRUE(messages_.empty());
}

// The comma check runs before the line-end check. Each refusal shows exactly one information
// message and leaves both texts exactly as typed.
TEST_F(EntryInputLogicTest, TextsThatWouldBreakTheLineAreRefusedAndKept) {
  struct Case {
    const char* name;
    const char* member;
    const char* text;
    const char* message;
  };
  const Case kCases[] = {
      {"comma-in-member", "山田,佐藤", "会議", kCommaRefusedMessage},
      {"comma-in-text", "山田", "会議,資料", kCommaRefusedMessage},
      {"line-end-in-text", "山田", "会議\n資料", kLineEndRefusedMessage},
      {"carriage-return-in-member", "山田\r", "会議", kLineEndRefusedMessage},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    Fill(7, 9, c.member, c.text);
    EXPECT_FALSE(logic_.Apply());
    EXPECT_EQ(logic_.MemberName(), c.member);
    EXPECT_EQ(logic_.EntryText(), c.text);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, ShellMessage::kInformation);
    EXPECT_EQ(messages_[0].text, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
  EXPECT_EQ(views_.SpecialDayList(kMonth).size(), 2u);
  EXPECT_EQ(notices_, 0);
}

// ToFileText throws EncodingError while Apply builds the line, before PublishLocally runs, so the
// views, "velta.tmp" and the notices stay untouched. The error text names the offending character.
TEST_F(EntryInputLogicTest,
       ACharacterShiftJisCannotHoldIsNamedAndNothingChanges) {
  Fill(7, 9, "山田", "会議😀");
  try {
    logic_.Apply();
    FAIL() << "no error";
  } catch (const EncodingError& e) {
    EXPECT_THAT(e.what(), HasSubstr("😀"));
  }
  EXPECT_EQ(logic_.EntryText(), "会議😀");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
  EXPECT_EQ(views_.SpecialDayList(kDay).size(), 2u);
  EXPECT_EQ(notices_, 0);
}

// ReplaceFile throws before any view takes the line. The retry therefore proposes three lines, not
// four, showing the line is added only once.
TEST_F(EntryInputLogicTest, AFailedProposalChangesNothingAndARetryAddsOnce) {
  files_.fail_write = Named("velta.tmp");
  files_.error_number = EACCES;
  Fill(7, 9, "山田", "会議");
  EXPECT_THROW(logic_.Apply(), FileError);
  EXPECT_EQ(logic_.EntryText(), "会議");
  EXPECT_EQ(views_.SpecialDayList(kMonth).size(), 2u);
  EXPECT_EQ(views_.SpecialDayList(kDay).size(), 2u);
  EXPECT_EQ(notices_, 0);

  files_.fail_write = nullptr;
  ASSERT_TRUE(logic_.Apply());
  EXPECT_EQ(Proposed(),
            SjisLines({"5,3,山田年休", "12,24,佐藤出張", "7,9,山田会議"}));
  EXPECT_EQ(notices_, 1);
}

// ReloadWeekStrip's FileError is caught and shown only after the notice goes out, so Apply still
// returns true with one error message that names "velta.lst".
TEST_F(EntryInputLogicTest, AnUnreadablePublishedListStillSendsTheNotice) {
  std::filesystem::remove(folder_ / "velta.lst");
  Fill(7, 9, "山田", "会議");
  EXPECT_TRUE(logic_.Apply());
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(Proposed().back(), Sjis("7,9,山田会議"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, ShellMessage::kError);
  EXPECT_THAT(messages_[0].text, HasSubstr("velta.lst"));
}

// RefreshMemberNames returns a failure only when its message differs from the last one reported. A
// successful read clears that memory, so a file that goes missing again after a good read is
// reported again.
TEST_F(EntryInputLogicTest, MemberNamesComeFromUserDatAndAFailureIsShownOnce) {
  WriteBytes(folder_ / "user.dat", FileText({"山田", "佐藤"}));
  EXPECT_EQ(logic_.RefreshMemberNames(), std::nullopt);
  EXPECT_THAT(logic_.MemberNames(), ElementsAre("山田", "佐藤"));

  std::filesystem::remove(folder_ / "user.dat");
  const std::optional<std::string> failure = logic_.RefreshMemberNames();
  ASSERT_TRUE(failure.has_value());
  EXPECT_THAT(*failure, HasSubstr("user.dat"));
  // LoadMemberNames itself throws every time; only RefreshMemberNames holds back a repeated
  // message.
  EXPECT_THROW(logic_.LoadMemberNames(), FileError);
  // Every later activation finds the same failure without a new box; the
  // names stay as they were.
  EXPECT_EQ(logic_.RefreshMemberNames(), std::nullopt);
  EXPECT_THAT(logic_.MemberNames(), ElementsAre("山田", "佐藤"));

  WriteBytes(folder_ / "user.dat", FileText({"鈴木"}));
  EXPECT_EQ(logic_.RefreshMemberNames(), std::nullopt);
  EXPECT_THAT(logic_.MemberNames(), ElementsAre("鈴木"));
  std::filesystem::remove(folder_ / "user.dat");
  EXPECT_TRUE(logic_.RefreshMemberNames().has_value());
}

// The linked peer: its own folder and a server on loopback.
class LinkedPeerTest : public EntryInputLogicTest {
 protected:
  // The peer's server listens on port "0", so the system picks a free port, and LocalPort reads it
  // back into renport. OnAccept gives each accepted socket the next index in received_, and OnData
  // and OnClose add that connection's text there.
  LinkedPeerTest() {
    std::filesystem::create_directory(peer_folder_);
    WriteBytes(peer_folder_ / "velta.lst",
               FileText({"1,1,本社元日", "8,13,本社盆休"}));
    peer_server_.SetPort("0");
    peer_server_.OnAccept = [this](TCustomWSocket*, int socket) {
      connection_of_[socket] = received_.size();
      received_.emplace_back();
    };
    peer_server_.OnData = [this](TCustomWSocket*, int socket) {
      received_[connection_of_[socket]] += peer_server_.ReceiveText(socket);
    };
    peer_server_.OnClose = [this](TCustomWSocket*, int socket) {
      // Drain what came with the close, then forget the number, which a
      // later connection may get again.
      received_[connection_of_[socket]] += peer_server_.ReceiveText(socket);
      // Socket numbers can be reused, so the map entry is dropped once the connection closes.
      connection_of_.erase(socket);
      ++closed_;
    };
    peer_server_.Open();
    settings_.renpass = peer_folder_.string();
    settings_.renaddr = "127.0.0.1";
    settings_.renport = peer_server_.LocalPort(peer_server_.SocketHandle());
    logic_.SetLinked(true);
  }

  // What each connection to the peer's server brought, in accept order.
  const std::vector<std::string>& Notices() const { return received_; }

  std::filesystem::path peer_folder_ = folder_ / "peer";
  TTCPServer peer_server_{loop_};
  std::map<int, size_t> connection_of_;
  std::vector<std::string> received_;
  int closed_ = 0;
};

// The loop-driven server sends no greeting, so the greeting wait finds no nonce and the
// older-server path runs. That path writes the peer's "velta.tmp" as its list plus the line and
// sends a plain notice, leaving the peer's "velta.lst" untouched.
TEST_F(LinkedPeerTest, ThePeerGetsItsListPlusTheLineAndOneNotice) {
  const std::string peer_list = ReadBytes(peer_folder_ / "velta.lst");
  Fill(7, 9, "山田", "会議");
  ASSERT_TRUE(logic_.Apply());

  EXPECT_EQ(ReadBytes(peer_folder_ / "velta.tmp"),
            FileText({"1,1,本社元日", "8,13,本社盆休", "7,9,山田会議"}));
  EXPECT_EQ(ReadBytes(peer_folder_ / "velta.lst"), peer_list);
  // Waits until the server side sees the close made by CloseOnExit.
  ASSERT_TRUE(StepUntil(loop_, [&] { return closed_ == 1; }));
  EXPECT_THAT(
      Notices(),
      ElementsAre(EncodeChangeNotice(ListChange::Add(Sjis("7,9,山田会議")))));
  EXPECT_EQ(notices_, 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(logic_.PeerConnection().State(), ssClosed);

  // The tick stays; the one-shot connection works again at once.
  Fill(7, 10, "佐藤", "年休");
  ASSERT_TRUE(logic_.Apply());
  ASSERT_TRUE(StepUntil(loop_, [&] { return closed_ == 2; }));
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[1],
            EncodeChangeNotice(ListChange::Add(Sjis("7,10,佐藤年休"))));
  EXPECT_EQ(SplitLines(ReadBytes(peer_folder_ / "velta.tmp")).back(),
            Sjis("7,10,佐藤年休"));
}

// The thread writes a greeting whose nonce has kNonceHexDigits digits, so SendToPeer takes the
// signed path. It reads the key from the peer folder and signs with number 1.
TEST_F(LinkedPeerTest, APeerServerThatGreetsGetsTheChangeSignedWithItsKey) {
  // A peer server of this version, in another thread as it would be in
  // another process: it greets, then reads until the sender closes.
  const FolderKey key = CreateFolderKey(peer_folder_);
  const std::string nonce(kNonceHexDigits, 'e');
  int port = 0;
  const int listener = ::velta::testing::ListenLoopback(&port);
  ASSERT_GE(listener, 0);
  std::string got;
  std::atomic<bool> done{false};
  // The greeting must come from another thread, because Apply blocks in poll while waiting for it
  // and the event loop is not stepped during that wait.
  std::thread peer([&] {
    const int fd = ::velta::testing::AcceptBlocking(listener);
    ::velta::testing::WriteAll(fd, EncodeFrame(kGreetingFrame, {"1", nonce}));
    got = ::velta::testing::ReadAll(fd);
    ::close(fd);
    done = true;
  });
  settings_.renport = std::to_string(port);
  Fill(7, 9, "山田", "会議");
  const bool applied = logic_.Apply();
  // The connection's close is finished by the loop.
  StepUntil(loop_, [&] { return done.load(); });
  peer.join();
  ::close(listener);
  ASSERT_TRUE(applied);

  NoticeAssembler assembler;
  assembler.Append(got);
  ListChange ignored;
  SignedNotice notice;
  ASSERT_EQ(assembler.Next(ignored, &notice), NoticeAssembler::Result::kSigned)
      << got;
  EXPECT_TRUE(VerifyNoticeMac(key, nonce, notice.number, notice.payload,
                              notice.mac));
  EXPECT_EQ(DecodeSignedPayload(notice.payload)->change,
            ListChange::Add(Sjis("7,9,山田会議")));
  // The peer's server takes the change itself: no proposal in its folder.
  EXPECT_FALSE(std::filesystem::exists(peer_folder_ / "velta.tmp"));
  EXPECT_TRUE(messages_.empty());
}

// The connection is refused, so the greeting wait finds nothing and both "velta.tmp" files are
// still written. The refusal reaches OnError later, once sending_to_peer_ is false, so the warning
// arrives only through the loop.
TEST_F(LinkedPeerTest, AnUnreachablePeerServerIsReportedAfterTheLocalEntry) {
  settings_.renport = std::to_string(testing::UnusedPort());
  Fill(7, 9, "山田", "会議");
  EXPECT_TRUE(logic_.Apply());
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(Proposed().back(), Sjis("7,9,山田会議"));
  EXPECT_EQ(SplitLines(ReadBytes(peer_folder_ / "velta.tmp")).back(),
            Sjis("7,9,山田会議"));
  // The refusal comes from the loop; nothing waited for it.
  ASSERT_TRUE(StepUntil(loop_, [&] { return !messages_.empty(); }));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, ShellMessage::kWarning);
  EXPECT_EQ(messages_[0].text,
            PeerUnreachableMessage("127.0.0.1", settings_.renport));
  EXPECT_EQ(logic_.PeerConnection().State(), ssClosed);
}

// In each case SendToPeer throws after PublishLocally has run: one notice goes out and the text is
// cleared. Apply never reaches its final clearing, so the member name stays.
TEST_F(LinkedPeerTest, PeerFailuresKeepTheDialogOpenAfterTheLocalEntry) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message_part;
  };
  const Case kCases[] = {
      {"peer-list-missing",
       [this] { std::filesystem::remove(peer_folder_ / "velta.lst"); },
       "velta.lst"},
      {"peer-proposal-unwritable",
       [this] {
         // Fails only writes inside the peer folder, so the local "velta.tmp" in folder_ is still
         // written.
         files_.fail_write = [this](const std::filesystem::path& path) {
           return path.parent_path() == peer_folder_;
         };
         files_.error_number = EACCES;
       },
       "velta.tmp"},
      {"no-peer-folder", [this] { settings_.renpass.clear(); },
       kNoPeerFolderMessage},
      {"bad-peer-port", [this] { settings_.renport = "no-such-service-x"; },
       "no-such-service-x"},
  };
  // Some cases clear renpass or change renport, so every case starts again from the linked
  // settings.
  const TClientSettings linked_settings = settings_;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(peer_folder_ / "velta.lst", FileText({"1,1,本社元日"}));
    files_.fail_write = nullptr;
    settings_ = linked_settings;
    // Comparing the contents before and after shows that no failing case writes the peer's
    // "velta.tmp".
    const std::string peer_tmp_before =
        std::filesystem::exists(peer_folder_ / "velta.tmp")
            ? ReadBytes(peer_folder_ / "velta.tmp")
            : "";
    c.arrange();
    const int notices_before = notices_;
    Fill(7, 9, "山田", "会議");
    try {
      logic_.Apply();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message_part));
    }
    // The local steps took effect; the dialog stays open with an empty text
    // and the member name kept.
    EXPECT_EQ(notices_, notices_before + 1);
    EXPECT_EQ(Proposed().back(), Sjis("7,9,山田会議"));
    EXPECT_EQ(logic_.EntryText(), "");
    EXPECT_EQ(logic_.MemberName(), "山田");
    EXPECT_EQ(logic_.PeerConnection().State(), ssClosed);
    const std::string peer_tmp_after =
        std::filesystem::exists(peer_folder_ / "velta.tmp")
            ? ReadBytes(peer_folder_ / "velta.tmp")
            : "";
    EXPECT_EQ(peer_tmp_after, peer_tmp_before);
  }
  // No notice reached the peer's server.
  StepFor(loop_, 100);
  for (const std::string& text : Notices()) EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace velta
