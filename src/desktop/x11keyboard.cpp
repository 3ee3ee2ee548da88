#include "x11keyboard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "keyboardlayouts.h"
#include "keytranslation.h"

struct X11KeyboardConnection {
    xcb_connection_t* connection = nullptr;
    int32_t device = -1;
    uint8_t firstEvent = 0;
    uint8_t xkbOpcode = 0;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;

    static std::unique_ptr<X11KeyboardConnection> open(const QByteArray& display);
    ~X11KeyboardConnection();

    bool reload();
    // Reads the server's reports; a new keymap is read in. True when it was.
    bool refresh();
    std::optional<int> lockedGroup();
    int groupCount() const { return keymap ? int(xkb_keymap_num_layouts(keymap)) : 0; }
    // The character of key `keyCode` at `level` of `group` (0-based), 0 when none.
    char32_t characterAt(int keyCode, int group, int level) const;
    // The group whose letters are those of `layout`, -1 when the keymap has none.
    int groupOf(KeyboardLayout layout) const;
    QString groupName(int group) const;
};

std::unique_ptr<X11KeyboardConnection> X11KeyboardConnection::open(const QByteArray& display) {
    auto x = std::make_unique<X11KeyboardConnection>();
    x->connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(x->connection)) return nullptr;
    if (!xkb_x11_setup_xkb_extension(
            x->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &x->firstEvent, nullptr))
        return nullptr;
    x->device = xkb_x11_get_core_keyboard_device_id(x->connection);
    if (x->device < 0) return nullptr;
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x->connection, &xcb_xkb_id))
        x->xkbOpcode = ext->major_opcode;
    x->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!x->context || !x->reload()) return nullptr;
    // A new keymap (setxkbmap, xdotool's borrowed key codes) is reported, so
    // the one read here is not used after it changed.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const uint16_t parts = 0xff;  // every part of the keymap
    const xcb_xkb_select_events_details_t details{};
    xcb_xkb_select_events_aux(x->connection, x->device, events, 0, events, parts, parts, &details);
    xcb_flush(x->connection);
    return x;
}

X11KeyboardConnection::~X11KeyboardConnection() {
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
    if (connection) xcb_disconnect(connection);
}

bool X11KeyboardConnection::reload() {
    xkb_keymap* fresh =
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!fresh) return false;
    if (keymap) xkb_keymap_unref(keymap);
    keymap = fresh;
    return true;
}

bool X11KeyboardConnection::refresh() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7f) == firstEvent) {
            const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                changed = true;
        }
        std::free(event);
    }
    return changed && reload();
}

std::optional<int> X11KeyboardConnection::lockedGroup() {
    xcb_xkb_get_state_reply_t* reply = xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, static_cast<xcb_xkb_device_spec_t>(device)),
        nullptr);
    if (!reply) return std::nullopt;
    const int group = reply->lockedGroup;
    std::free(reply);
    return group;
}

char32_t X11KeyboardConnection::characterAt(int keyCode, int group, int level) const {
    const int groups = int(xkb_keymap_num_layouts_for_key(keymap, keyCode));
    if (groups <= 0) return 0;
    const int keyGroup = group % groups;  // a key with fewer groups wraps, as XKB does
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keyCode, keyGroup, level, &syms) != 1) return 0;
    return xkb_keysym_to_utf32(syms[0]);
}

int X11KeyboardConnection::groupOf(KeyboardLayout layout) const {
    const QList<int> keys = KeyTranslation::blockKeyCodes();
    for (int group = 0; group < groupCount(); ++group) {
        bool matches = true;
        for (int keyCode : keys) {
            const QChar letter = KeyTranslation::characterAt(layout, keyCode, false, false);
            if (!letter.isLetter()) continue;
            if (characterAt(keyCode, group, 0) != letter.unicode()) {
                matches = false;
                break;
            }
        }
        if (matches) return group;
    }
    return -1;
}

QString X11KeyboardConnection::groupName(int group) const {
    const char* name = xkb_keymap_layout_get_name(keymap, group);
    if (name && *name) return QString::fromUtf8(name);
    return QStringLiteral("group %1").arg(group + 1);
}

// ---- keymap ----

X11Keymap::X11Keymap(std::unique_ptr<X11KeyboardConnection> connection)
    : m_x(std::move(connection)) {}

X11Keymap::~X11Keymap() = default;

std::unique_ptr<X11Keymap> X11Keymap::connect(const QByteArray& display) {
    auto x = X11KeyboardConnection::open(display);
    if (!x) return nullptr;
    return std::unique_ptr<X11Keymap>(new X11Keymap(std::move(x)));
}

std::optional<KeyLevel> X11Keymap::levelOf(int x11KeyCode, QChar c) {
    const bool reloaded = m_x->refresh();
    const auto scan = [&]() {
        xkb_keymap* keymap = m_x->keymap;
        if (x11KeyCode < int(xkb_keymap_min_keycode(keymap)) ||
            x11KeyCode > int(xkb_keymap_max_keycode(keymap)))
            return KeyLevel::None;
        KeyLevel found = KeyLevel::None;
        const int groups = int(xkb_keymap_num_layouts_for_key(keymap, x11KeyCode));
        for (int group = 0; group < groups; ++group) {
            const int levels = int(xkb_keymap_num_levels_for_key(keymap, x11KeyCode, group));
            for (int level = 0; level < levels; ++level) {
                if (m_x->characterAt(x11KeyCode, group, level) != c.unicode()) continue;
                if (level < 2) return KeyLevel::Base;
                found = KeyLevel::Extra;
            }
        }
        return found;
    };
    KeyLevel level = scan();
    // The key code may have been given its character after the last report read.
    if (level == KeyLevel::None && !reloaded && m_x->reload()) level = scan();
    return level;
}

// ---- group lock and its restoring at exit ----

namespace {

// What the exit paths send: a prepared LatchLockState request and a
// GetInputFocus request written straight to the switch's socket, which is safe
// inside a signal handler; the reply to the second tells that the server has
// the first before the process, and with it the connection, ends.
struct ExitRestore {
    int fd = -1;
    std::array<unsigned char, sizeof(xcb_xkb_latch_lock_state_request_t) + 4> requests{};
    std::atomic<bool> armed{false};
};
ExitRestore g_restore;
std::array<struct sigaction, NSIG> g_previousActions{};
std::terminate_handler g_previousTerminate = nullptr;
constexpr std::array kRestoreSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV,
                                     SIGBUS,  SIGFPE, SIGILL, SIGABRT};

void prepareRestore(int fd, uint8_t xkbOpcode, int device, int group) {
    xcb_xkb_latch_lock_state_request_t lock{};
    lock.major_opcode = xkbOpcode;
    lock.minor_opcode = XCB_XKB_LATCH_LOCK_STATE;
    lock.length = sizeof lock / 4;
    lock.deviceSpec = static_cast<xcb_xkb_device_spec_t>(device);
    lock.lockGroup = 1;
    lock.groupLock = static_cast<uint8_t>(group);
    const uint16_t syncLength = 1;  // GetInputFocus: one four-byte unit
    const std::array<unsigned char, 2> syncHead{XCB_GET_INPUT_FOCUS, 0};
    g_restore.armed = false;
    std::memcpy(g_restore.requests.data(), &lock, sizeof lock);
    std::memcpy(g_restore.requests.data() + sizeof lock, syncHead.data(), syncHead.size());
    std::memcpy(g_restore.requests.data() + sizeof lock + 2, &syncLength, 2);
    g_restore.fd = fd;
}

// Only async-signal-safe calls from here on.
void restoreNow() noexcept {
    if (!g_restore.armed.exchange(false) || g_restore.fd < 0) return;
    const int fd = g_restore.fd;
    size_t sent = 0;
    while (sent < g_restore.requests.size()) {
        const ssize_t n =
            ::write(fd, g_restore.requests.data() + sent, g_restore.requests.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
    // Events, errors and replies all come in 32-byte units here; wait (at
    // most a second per unit) for the reply or an error.
    unsigned char unit[32];
    size_t have = 0;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, 1000) > 0) {
        const ssize_t n = ::read(fd, unit + have, sizeof unit - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        have += static_cast<size_t>(n);
        if (have < sizeof unit) continue;
        if (unit[0] == 0 || unit[0] == 1) return;  // an error or the reply
        have = 0;
    }
}

void onSignal(int signal, siginfo_t* info, void* context) {
    restoreNow();
    const struct sigaction& before = g_previousActions[static_cast<size_t>(signal)];
    if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL) {
        before.sa_handler(signal);
        return;
    }
    // The default action, with the signal's own exit status.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

[[noreturn]] void onTerminate() {
    restoreNow();
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

void installExitPaths() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restoreNow);
    g_previousTerminate = std::set_terminate(onTerminate);
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : kRestoreSignals) {
        struct sigaction& before = g_previousActions[static_cast<size_t>(signal)];
        sigaction(signal, nullptr, &before);
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

X11LayoutSwitch::X11LayoutSwitch(std::unique_ptr<X11KeyboardConnection> connection)
    : m_x(std::move(connection)) {}

X11LayoutSwitch::~X11LayoutSwitch() {
    if (g_restore.fd == xcb_get_file_descriptor(m_x->connection)) {
        // The round trip makes sure the server has the request before the
        // connection closes; it may drop requests of a client it sees leave.
        if (g_restore.armed.exchange(false) && lockGroup(m_userGroup)) m_x->lockedGroup();
        g_restore.fd = -1;
    }
}

std::unique_ptr<X11LayoutSwitch> X11LayoutSwitch::connect(const QByteArray& display) {
    auto x = X11KeyboardConnection::open(display);
    if (!x) return nullptr;
    return std::unique_ptr<X11LayoutSwitch>(new X11LayoutSwitch(std::move(x)));
}

QString X11LayoutSwitch::activeLayoutName() {
    m_x->refresh();
    const int ukrainian = m_x->groupOf(KeyboardLayout::Ukrainian);
    const int english = m_x->groupOf(KeyboardLayout::English);
    if (ukrainian < 0 || english < 0) return {};
    const std::optional<int> group = m_x->lockedGroup();
    if (!group) return {};
    if (*group == ukrainian) return layoutIdentifier(KeyboardLayout::Ukrainian);
    if (*group == english) return layoutIdentifier(KeyboardLayout::English);
    return m_x->groupName(*group);
}

bool X11LayoutSwitch::activate(const QString& layoutName) {
    m_x->refresh();
    const int ukrainian = m_x->groupOf(KeyboardLayout::Ukrainian);
    const int english = m_x->groupOf(KeyboardLayout::English);
    if (ukrainian < 0 || english < 0) return false;
    int group = -1;
    if (const auto layout = layoutFromIdentifier(layoutName))
        group = *layout == KeyboardLayout::Ukrainian ? ukrainian : english;
    for (int g = 0; group < 0 && g < m_x->groupCount(); ++g)
        if (m_x->groupName(g) == layoutName) group = g;
    if (group < 0) return false;

    if (m_userGroup < 0) {
        const std::optional<int> before = m_x->lockedGroup();
        if (!before) return false;
        m_userGroup = *before;
        prepareRestore(xcb_get_file_descriptor(m_x->connection), m_x->xkbOpcode, m_x->device,
                       m_userGroup);
        installExitPaths();
    }
    if (!lockGroup(group)) return false;
    // Nothing to give back while the user's own group is the locked one.
    g_restore.armed = group != m_userGroup;
    return true;
}

bool X11LayoutSwitch::lockGroup(int group) {
    xcb_xkb_latch_lock_state(m_x->connection, static_cast<xcb_xkb_device_spec_t>(m_x->device), 0, 0,
                             1, static_cast<uint8_t>(group), 0, 0, 0);
    return xcb_flush(m_x->connection) > 0;
}
