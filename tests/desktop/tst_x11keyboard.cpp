/*
 * Runs the X11 keyboard code against an X server of the test's own rather than the user's. Xvfb
 * forks the server with -displayfd, reads the display number it picks from a pipe, then connects
 * over xcb and checks for XKB. Its helpers set layouts with setxkbmap, read and lock the keyboard
 * group, and lend a key code a keysym. The tests cover key translation from physical keys, spare
 * key codes, group switching through ProgramKeyboard and X11LayoutSwitch, and a separate holder
 * process whose group must come back on every way out. SetUp skips each test when the server
 * cannot start.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <string>
#include <vector>

#include "keytranslation.h"
#include "programkeyboard.h"
#include "x11keyboard.h"

namespace {

// An X server of the test's own, keeping its keymap when clients leave.
class Xvfb {
public:
    // m_pid stays above zero only in the parent after a successful fork, because the child execs
    // or calls _exit. waitpid reaps the server so that no zombie is left.
    ~Xvfb() {
        if (m_connection) xcb_disconnect(m_connection);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // False when there is no Xvfb to start.
    bool start() {
        // setLayouts needs setxkbmap, so a missing tool means the test is skipped rather than
        // failed.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            return false;
        // The server writes its chosen display number and a newline to the descriptor named by
        // -displayfd. This lets it pick a free display instead of a fixed one.
        int fds[2];
        if (pipe(fds) != 0) return false;
        // If fork fails, m_pid is -1 and the parent path runs. The read then meets end-of-file,
        // number stays empty, start returns false, and the destructor sends no signal.
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);  // its notes on displays in use
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
            // _exit, not exit, so a child whose exec failed does not run the test process's exit
            // handlers or flush its buffers twice.
            _exit(127);
        }
        // The parent must close its copy of the write end. Otherwise a server that dies before
        // writing never produces end-of-file, and read blocks until the timeout.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display = QByteArray(":") + QByteArray::fromStdString(number);
        m_connection = xcb_connect(display.constData(), nullptr);
        // xcb_connect returns a connection object even on failure, so the error must be checked.
        // The object is still disconnected in the destructor.
        if (xcb_connection_has_error(m_connection)) return false;
        // Asks for XKB version 1.0. A null reply, or one with supported false, makes start fail.
        // Replies are malloc'd, so they are released with free.
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr);
        const bool supported = use && use->supported;
        std::free(use);
        return supported;
    }

    // QProcess::execute returns the exit code, or a negative value when the tool cannot start or
    // crashes, so only exit code 0 counts. The first layout in the comma list becomes group 0.
    bool setLayouts(const QString& layouts) {
        return QProcess::execute(QStringLiteral("setxkbmap"),
                                 {QStringLiteral("-display"), QString::fromLatin1(display),
                                  QStringLiteral("-layout"), layouts}) == 0;
    }

    // Returns -1 when the server sends no reply, which never equals a real group.
    int lockedGroup() {
        xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(
            m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        const int group = state ? state->lockedGroup : -1;
        std::free(state);
        return group;
    }

    // The group once the server has it, or what it has after two seconds.
    int lockedGroupBecoming(int expected) {
        QElapsedTimer waited;
        waited.start();
        int group = lockedGroup();
        // The server applies group changes from other clients asynchronously, so the state is
        // polled every 20 ms. The last value read is returned, and a failing assertion then shows
        // the group actually held.
        while (group != expected && waited.elapsed() < 2000) {
            QThread::msleep(20);
            group = lockedGroup();
        }
        return group;
    }

    // What the user does with the layout switch key.
    void lockGroupByHand(int group) {
        // Only the group lock is changed: the modifier locks and the latches are given zero masks
        // and the latch flag is off.
        xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                 static_cast<uint8_t>(group), 0, 0, 0);
        // Sends the request now rather than leaving it in xcb's output buffer.
        xcb_flush(m_connection);
        ASSERT_EQ(lockedGroupBecoming(group), group);
    }

    // What xdotool does with a character the keymap lacks: lends it a spare key code.
    void mapKeyCode(uint8_t keyCode, xcb_keysym_t keysym) {
        // change_keyboard_mapping needs the server's keysyms-per-keycode count, so one key's
        // mapping is read first. The whole row is then filled with one keysym, so every level of
        // that key gives it, and keysym 0 clears the key.
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, keyCode, 1), nullptr);
        ASSERT_NE(mapping, nullptr);
        const uint8_t perKey = mapping->keysyms_per_keycode;
        std::free(mapping);
        const std::vector<xcb_keysym_t> syms(perKey, keysym);
        xcb_void_cookie_t done =
            xcb_change_keyboard_mapping_checked(m_connection, 1, keyCode, perKey, syms.data());
        // A checked request: xcb_request_check returns null when the server accepted the change.
        ASSERT_EQ(xcb_request_check(m_connection, done), nullptr);
    }

    // The ":N" name shared by setxkbmap, the test's xcb connection and the code under test.
    QByteArray display;

private:
    pid_t m_pid = -1;
    xcb_connection_t* m_connection = nullptr;
};

class X11KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body, so machines without Xvfb or XKB pass.
        if (!x.start()) GTEST_SKIP() << "no Xvfb with XKB to run the X11 keyboard on";
    }
    Xvfb x;
};

// Identifiers handed to ProgramKeyboard::activate and compared with activeLayoutName.
const QString kUk = layoutIdentifier(KeyboardLayout::Ukrainian);
const QString kEn = layoutIdentifier(KeyboardLayout::English);

// One key press: the X key code, the Shift state given to translate, and the character the
// system's active layout produces on that key.
struct Press {
    int keyCode;
    bool shift;
    char16_t systemGives;
};

struct LiveCase {
    const char* name;
    const char* layouts;  // setxkbmap's list; its first group is active
    // The layout the task expects the pupil to type in; expected is the text that translation must
    // give.
    KeyboardLayout task;
    std::vector<Press> keys;
    const char16_t* expected;
};

// The keys of ЙЦУКЕН and QWERTY positions, as the system's first layout types them.
const std::vector<LiveCase> kLiveCases{
    {"Гідроген on a Russian keyboard",
     "ru,us",
     KeyboardLayout::Ukrainian,
     {{30, true, u'Г'},
      {39, false, u'ы'},
      {46, false, u'д'},
      {43, false, u'р'},
      {44, false, u'о'},
      {30, false, u'г'},
      {28, false, u'е'},
      {29, false, u'н'}},
     u"Гідроген"},
    {"Європій, ї and the apostrophe on a Russian keyboard",
     "ru,us",
     KeyboardLayout::Ukrainian,
     {{48, true, u'Э'},
      {40, false, u'в'},
      {43, false, u'р'},
      {44, false, u'о'},
      {42, false, u'п'},
      {39, false, u'ы'},
      {24, false, u'й'},
      {35, false, u'ъ'},
      {49, false, u'ё'}},
     u"Європійї'"},
    {"Si and Os on a Russian keyboard",
     "ru,us",
     KeyboardLayout::English,
     {{39, true, u'Ы'}, {31, false, u'ш'}, {32, true, u'Щ'}, {39, false, u'ы'}},
     u"SiOs"},
    {"Цинк on a German keyboard",
     "de",
     KeyboardLayout::Ukrainian,
     {{25, true, u'W'}, {56, false, u'b'}, {29, false, u'z'}, {27, false, u'r'}},
     u"Цинк"},
    {"Zn on a German keyboard",
     "de",
     KeyboardLayout::English,
     {{52, true, u'Y'}, {57, false, u'n'}},
     u"Zn"},
    {"Лантан on a Ukrainian keyboard",
     "ua",
     KeyboardLayout::Ukrainian,
     {{45, true, u'Л'},
      {41, false, u'а'},
      {29, false, u'н'},
      {57, false, u'т'},
      {41, false, u'а'},
      {29, false, u'н'}},
     u"Лантан"},
};

TEST_F(X11KeyboardTest, PhysicalKeysOfAnyLayoutGiveTheTaskLayout) {
    // Each case sets fresh layouts and locks group 0 before connecting a keymap, so the keymap
    // reads the mapping that case set up.
    for (const LiveCase& c : kLiveCases) {
        ASSERT_TRUE(x.setLayouts(QString::fromLatin1(c.layouts))) << c.layouts;
        x.lockGroupByHand(0);
        auto keymap = X11Keymap::connect(x.display);
        ASSERT_NE(keymap, nullptr);
        QString typed;
        for (const Press& p : c.keys) {
            // The presses stand for what this keymap really has on those keys.
            ASSERT_EQ(keymap->levelOf(p.keyCode, QChar(p.systemGives)), KeyLevel::Base)
                << c.name << " key " << p.keyCode;
            typed += KeyTranslation::translate(c.task, p.keyCode, QChar(p.systemGives), p.shift,
                                               false, *keymap);
        }
        // Compared as std::string so a failure prints readable UTF-8.
        EXPECT_EQ(typed.toStdString(), QString::fromUtf16(c.expected).toStdString()) << c.name;
    }
}

TEST_F(X11KeyboardTest, SpareKeyCodeKeepsTheCharacterSentOnIt) {
    ASSERT_TRUE(x.setLayouts(QStringLiteral("us")));
    auto keymap = X11Keymap::connect(x.display);
    ASSERT_NE(keymap, nullptr);
    // Key code 253 has no symbol in the us keymap, which the first levelOf check confirms before
    // the key is lent a character.
    constexpr uint8_t kSpare = 253;
    constexpr xcb_keysym_t kCyrillicEr = 0x6d2;
    EXPECT_EQ(keymap->levelOf(kSpare, QChar(u'р')), KeyLevel::None);
    x.mapKeyCode(kSpare, kCyrillicEr);
    // The keymap connected before the remap sees the new symbol without reconnecting.
    EXPECT_EQ(keymap->levelOf(kSpare, QChar(u'р')), KeyLevel::Base);
    EXPECT_EQ(
        KeyTranslation::translate(KeyboardLayout::Ukrainian, kSpare, u'р', false, false, *keymap),
        QChar(u'р'));
    // The same key and character give 'р' for a Ukrainian task but 'h' for an English one.
    EXPECT_EQ(
        KeyTranslation::translate(KeyboardLayout::English, kSpare, u'р', false, false, *keymap),
        QChar(u'h'));
    x.mapKeyCode(kSpare, 0);  // given back, as xdotool does after the key
    EXPECT_EQ(keymap->levelOf(kSpare, QChar(u'р')), KeyLevel::None);
    // A known key code lent to a character is no longer the key of its position.
    EXPECT_EQ(KeyTranslation::translate(KeyboardLayout::Ukrainian, 24, u'ф', false, false, *keymap),
              QChar(u'ф'));
}

TEST_F(X11KeyboardTest, GroupFollowsTheTaskAndTheStartGroupComesBack) {
    // With us,ua, English is group 0 and Ukrainian is group 1. ProgramKeyboard gets an empty first
    // argument, so it relies on the server's groups.
    ASSERT_TRUE(x.setLayouts(QStringLiteral("us,ua")));
    x.lockGroupByHand(0);
    ProgramKeyboard keyboard(QString(), X11LayoutSwitch::connect(x.display));
    const QString start = keyboard.activeLayoutName();
    EXPECT_EQ(start, kEn);
    keyboard.activate(kUk);
    EXPECT_EQ(x.lockedGroupBecoming(1), 1);
    EXPECT_EQ(keyboard.activeLayoutName(), kUk);
    x.lockGroupByHand(0);  // the pupil switches the layout during a name task
    // activeLayoutName follows the server after a change made outside the program.
    EXPECT_EQ(keyboard.activeLayoutName(), kEn);
    keyboard.activate(kUk);
    EXPECT_EQ(x.lockedGroupBecoming(1), 1);
    keyboard.activate(start);
    EXPECT_EQ(x.lockedGroupBecoming(0), 0);
}

TEST_F(X11KeyboardTest, AnotherStartGroupIsNamedAndComesBack) {
    // The start group ru is not one of the program's layouts. It must still have a non-empty name
    // that activate accepts, so the test can come back to it. us and ua sit at groups 1 and 2.
    ASSERT_TRUE(x.setLayouts(QStringLiteral("ru,us,ua")));
    x.lockGroupByHand(0);
    ProgramKeyboard keyboard(QString(), X11LayoutSwitch::connect(x.display));
    const QString start = keyboard.activeLayoutName();
    EXPECT_FALSE(layoutFromIdentifier(start).has_value()) << start.toStdString();
    EXPECT_FALSE(start.isEmpty());
    keyboard.activate(kEn);
    EXPECT_EQ(x.lockedGroupBecoming(1), 1);
    keyboard.activate(kUk);
    EXPECT_EQ(x.lockedGroupBecoming(2), 2);
    keyboard.activate(start);
    EXPECT_EQ(x.lockedGroupBecoming(0), 0);
}

TEST_F(X11KeyboardTest, WithoutBothLayoutsTheGroupStays) {
    // ua is missing, so the switch reports no name and refuses Ukrainian. ProgramKeyboard, given
    // kEn, then reports its own layout while the server group stays at 1.
    ASSERT_TRUE(x.setLayouts(QStringLiteral("ru,us")));
    x.lockGroupByHand(1);
    auto layouts = X11LayoutSwitch::connect(x.display);
    ASSERT_NE(layouts, nullptr);
    EXPECT_TRUE(layouts->activeLayoutName().isEmpty());
    EXPECT_FALSE(layouts->activate(kUk));
    ProgramKeyboard keyboard(kEn, std::move(layouts));
    keyboard.activate(kUk);
    EXPECT_EQ(keyboard.activeLayoutName(), kUk);  // the program's own layout
    EXPECT_EQ(x.lockedGroup(), 1);
}

// For "wait" the holder blocks until the test sends it a signal. "terminate" and "segv" end the
// holder without any signal from the test.
struct ExitCase {
    const char* how;  // the holder's way out
    int signal;       // sent by the test, 0 for none
    int endedBy;      // the signal that ends the holder, 0 for a normal exit
};

// Inherits the fixture, so each exit case runs against its own server.
class X11ExitTest : public X11KeyboardTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(X11ExitTest, UserGroupComesBackOnEveryWayOut) {
    const ExitCase& c = GetParam();
    ASSERT_TRUE(x.setLayouts(QStringLiteral("us,ua")));
    x.lockGroupByHand(0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The abort and segv cases would otherwise leave core files.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // A test run in the background inherits ignored SIGINT and SIGQUIT.
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
        // The holder's stdout goes into the pipe, so the test can read its "locked".
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(CHEMARIN_GROUP_HOLDER, CHEMARIN_GROUP_HOLDER, x.display.constData(), c.how,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char ch = 0;
    pollfd p{out[0], POLLIN, 0};
    while (said.size() < 6 && poll(&p, 1, 10000) > 0 && read(out[0], &ch, 1) == 1) said += ch;
    // The lock must reach the server before the signal is sent. Otherwise the final check would
    // see group 0 only because the group was never changed.
    if (c.signal != 0) {
        ASSERT_EQ(said, "locked");
        EXPECT_EQ(x.lockedGroupBecoming(1), 1);
        kill(holder, c.signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(out[0]);
    EXPECT_EQ(said, "locked");
    if (c.endedBy == 0) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.endedBy);
    }
    // Whichever way the holder ended, the group the user had before it, 0, must be locked again.
    EXPECT_EQ(x.lockedGroupBecoming(0), 0) << c.how;
}

// Seven cases; "wait" appears three times, so the name adds the index, giving for example wait2,
// wait3 and wait4.
INSTANTIATE_TEST_SUITE_P(ExitPaths, X11ExitTest,
                         ::testing::Values(ExitCase{"return", 0, 0}, ExitCase{"exit", 0, 0},
                                           ExitCase{"wait", SIGTERM, SIGTERM},
                                           ExitCase{"wait", SIGINT, SIGINT},
                                           ExitCase{"wait", SIGHUP, SIGHUP},
                                           ExitCase{"terminate", 0, SIGABRT},
                                           ExitCase{"segv", 0, SIGSEGV}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.how) + std::to_string(info.index);
                         });

}  // namespace
