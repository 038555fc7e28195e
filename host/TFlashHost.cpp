/*
 * Starts, talks to and ends the flash-library host process. LaunchLocked spawns the host with one
 * end of a socket pair as descriptor 3. AwaitHelloLocked takes the host's Hello and registers
 * again the callbacks an earlier host had. Call and Register send one TCall at a time under
 * CallLock, and CallLocked then hands each Output to the stored callback and answers it with an
 * Ack until the Result comes. ReceiveLocked measures silence from LastHeardNs and kills the host
 * when it runs out of time or sends a broken frame; HostGone reaps the host and throws its end as
 * a TFlashHostFault.
 */
#include "TFlashHost.h"

#include "TFlashHostFault.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// HostEnvironment filters the program's own environment, read from here, before it is given to the
// host.
extern char **environ;

using namespace FlashHostProtocol;
using namespace std::chrono_literals;

namespace {

// The descriptor the host finds its socket on.
constexpr int HostSocketFd = 3;
// How long a host that was told to go (its socket closed, a SIGKILL) may take to be gone.
constexpr auto ReapGrace = 2s;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Empty when current_path fails. A call with an empty Directory leaves the host where it is, and
// an empty LaunchDirectory adds no chdir to the spawn.
std::string CurrentDirectory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

// Steady-clock nanoseconds, which LastHeardNs holds during a call. Silence takes 0 in LastHeardNs
// to mean that no call is going on.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Callbacks and Registered use index 0 for Tamo and 1 for Orbel.
size_t LibraryIndex(TLibrary library) {
    return library == TLibrary::Orbel ? 1 : 0;
}

// The words of the call, for a message about it: "DoProgramOrbel".
TUserText CallName(const TCall *call) {
    return call != nullptr
               ? TUserText(OperationName(call->Operation))
               : TUserText("FlashHost", VELMORA_TRANSLATE_NOOP("FlashHost", "its start"));
}

// A sentence of the host's, in the translators' context "FlashHost".
TUserText Said(const char *sentence, std::vector<TUserText> arguments = {}) {
    return TUserText("FlashHost", sentence, std::move(arguments));
}

} // namespace

// sigabbrev_np gives "KILL" for SIGKILL, which becomes "SIGKILL"; a number it does not know, say
// 99, gives "signal 99".
std::string SignalName(int signal) {
    const char *abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                   : "signal " + std::to_string(signal);
}

TFlashHost::TFlashHost(std::string program) : Program(std::move(program)) {}

// The lock waits for a running call to end. The second CloseLocked does no harm after the first,
// because CloseLocked sets Socket to -1.
TFlashHost::~TFlashHost() {
    const std::lock_guard lock(CallLock);
    if (HostPid.load() != 0) {
        // Its socket's end is its sign to go; a host that is inside a call does not see it.
        CloseLocked();
        ReapLocked(ReapGrace);
    }
    CloseLocked();
}

// With /proc/self/exe at /usr/bin/x, the result is
// /usr/lib/velmora-firmware-update/velmora-flash-host.
std::string TFlashHost::DefaultProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "velmora-flash-host";
    return (self.parent_path().parent_path() / "lib" / "velmora-firmware-update" /
            "velmora-flash-host")
        .lexically_normal()
        .string();
}

// At most 9 digits, so 999999999 is the largest value and the int64 cannot overflow. A sign, a
// space or a "0" is refused, and "007" is read as 7.
std::optional<std::chrono::seconds> TFlashHost::ParseDeviceTimeout(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int64_t seconds = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        seconds = seconds * 10 + (digit - '0');
    }
    if (seconds < 1 || seconds > MaxDeviceTimeout.count())
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

void TFlashHost::PrintEnglish(const TUserText &notice) {
    std::fprintf(stderr, "%s\n", notice.English().c_str());
}

namespace {

// The variable's timeout; one that is no timeout is told to notice in the sentence given, with
// the longest timeout and the fallback, and the fallback is kept.
std::chrono::seconds TimeoutFromEnvironment(const char *variable, std::chrono::seconds fallback,
                                            const char *sentence,
                                            const TFlashHost::TNotice &notice) {
    // An unset or empty variable keeps the fallback without a notice; only a set value that fails
    // to parse is told.
    const char *text = std::getenv(variable);
    if (text == nullptr || *text == '\0')
        return fallback;
    if (const auto timeout = TFlashHost::ParseDeviceTimeout(text))
        return *timeout;
    notice(Said(sentence, {std::to_string(TFlashHost::MaxDeviceTimeout.count()),
                           std::to_string(fallback.count())}));
    return fallback;
}

} // namespace

std::chrono::seconds TFlashHost::DeviceTimeoutFromEnvironment(const TNotice &notice) {
    return TimeoutFromEnvironment(
        "VELMORA_DEVICE_TIMEOUT", DefaultDeviceTimeout,
        VELMORA_TRANSLATE_NOOP("FlashHost",
                               "VELMORA_DEVICE_TIMEOUT is no number of seconds from 1 to "
                               "%1: the device timeout stays %2 seconds."),
        notice);
}

std::chrono::seconds TFlashHost::CallTimeoutFromEnvironment(const TNotice &notice) {
    return TimeoutFromEnvironment(
        "VELMORA_CALL_TIMEOUT", DefaultCallTimeout,
        VELMORA_TRANSLATE_NOOP("FlashHost", "VELMORA_CALL_TIMEOUT is no number of seconds from 1 "
                                            "to %1: the call timeout stays %2 seconds."),
        notice);
}

// A zero or negative timeout becomes 1 ms. Being atomic, it can be set or read while a call goes
// on.
void TFlashHost::SetDeviceTimeout(std::chrono::milliseconds timeout) {
    TimeoutMs = std::max<int64_t>(timeout.count(), 1);
}

std::chrono::milliseconds TFlashHost::DeviceTimeout() const {
    return std::chrono::milliseconds(TimeoutMs.load());
}

void TFlashHost::SetCallTimeout(std::chrono::milliseconds timeout) {
    CallTimeoutMs = std::max<int64_t>(timeout.count(), 1);
}

std::chrono::milliseconds TFlashHost::CallTimeout() const {
    return std::chrono::milliseconds(CallTimeoutMs.load());
}

// Only the two programming calls get the device timeout. Every other call, and the Hello (no
// call), gets the call timeout.
std::chrono::milliseconds TFlashHost::LimitOf(const TCall *call) const {
    const bool programming = call != nullptr && (call->Operation == TOperation::DoProgram ||
                                                 call->Operation == TOperation::DoProgramOrbel);
    return programming ? DeviceTimeout() : CallTimeout();
}

std::vector<std::string> TFlashHost::HostEnvironment(const char *const *environment,
                                                     std::vector<std::string> &dropped) {
    constexpr std::string_view Name = "LD_LIBRARY_PATH=";
    dropped.clear();
    std::vector<std::string> kept;
    // Each LD_LIBRARY_PATH entry is filtered on its own. "/opt/x:lib;;/usr/y" keeps
    // "LD_LIBRARY_PATH=/opt/x:/usr/y" and drops "lib" and "". An entry with no absolute folder is
    // left out entirely.
    for (const char *const *entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with(Name)) {
            kept.emplace_back(variable);
            continue;
        }
        // The loader separates the folders with colons and with semicolons alike.
        std::string folders;
        std::string_view rest = variable.substr(Name.size());
        while (true) {
            const size_t end = rest.find_first_of(":;");
            const std::string_view folder = rest.substr(0, end);
            if (folder.starts_with('/'))
                folders += (folders.empty() ? "" : ":") + std::string(folder);
            else
                dropped.emplace_back(folder);
            if (end == rest.npos)
                break;
            rest.remove_prefix(end + 1);
        }
        if (!folders.empty())
            kept.push_back(std::string(Name) + folders);
    }
    return kept;
}

TUserText TFlashHost::Start() {
    const std::lock_guard lock(CallLock);
    // A running host whose Hello has been taken needs nothing more.
    if (HostPid.load() != 0 && !HelloDue)
        return {};
    return StartLocked();
}

// Spawns the host without waiting for it, so it can bind its libraries in the meantime. HelloDue
// stays true, so the next Start, Call or Register takes the Hello.
void TFlashHost::Launch() {
    const std::lock_guard lock(CallLock);
    // A host that cannot be started is told by Start, which tries again.
    if (HostPid.load() == 0)
        LaunchLocked();
}

TUserText TFlashHost::StartLocked() {
    if (HostPid.load() == 0)
        if (TUserText fault = LaunchLocked(); !fault.Empty())
            return fault;
    return HelloDue ? AwaitHelloLocked() : TUserText();
}

TUserText TFlashHost::LaunchLocked() {
    // Taken at the first launch only, so a fresh host starts in the same folder as the first one.
    if (LaunchDirectory.empty())
        LaunchDirectory = CurrentDirectory();
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return Said(
            VELMORA_TRANSLATE_NOOP("FlashHost", "The flash library host cannot be started (%1)."),
            {ErrnoText(errno)});
    // The host's end must reach it as descriptor 3 without close-on-exec: a dup2 onto itself
    // would keep the flag, so the end is moved above 3 first.
    if (sockets[1] <= HostSocketFd) {
        // If this fails, moved is -1. No spawn is then tried, and the start fails with errno as
        // its reason.
        const int moved = ::fcntl(sockets[1], F_DUPFD_CLOEXEC, HostSocketFd + 1);
        ::close(sockets[1]);
        sockets[1] = moved;
    }
    // The host gets two arguments: its socket's descriptor number and the program's pid.
    const std::string parent = std::to_string(::getpid());
    const std::string fd = std::to_string(HostSocketFd);
    char *const argv[] = {const_cast<char *>(Program.c_str()), const_cast<char *>(fd.c_str()),
                          const_cast<char *>(parent.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The program's stdout is its own (--json): the host's words reach the log by its socket.
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (sockets[1] >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, sockets[1], HostSocketFd);
    if (!LaunchDirectory.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, LaunchDirectory.c_str());
    // An empty mask, so the host blocks none of the signals the program may block.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    // A session of its own: the terminal's Ctrl+C and hang-up reach the program, which decides.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> dropped;
    const std::vector<std::string> environment = HostEnvironment(environ, dropped);
    std::vector<char *> envp;
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    // Built once per TFlashHost, the first time a launch drops folders, and shown by
    // AwaitHelloLocked.
    if (!dropped.empty() && !LibraryPathTold) {
        LibraryPathTold = true;
        std::string shown;
        for (const std::string &folder : dropped)
            shown += (shown.empty() ? "\"" : ", \"") + folder + '"';
        // Told once the host's word is awaited: a host launched early has no notice set yet.
        LibraryPathNotice =
            Said(VELMORA_TRANSLATE_NOOP("FlashHost", "LD_LIBRARY_PATH names folders that are "
                                                     "empty or relative (%1): the flash "
                                                     "libraries are loaded without them, never "
                                                     "from the package folder."),
                 {shown});
    }
    pid_t pid = 0;
    const int spawned = sockets[1] < 0 ? errno
                                       : ::posix_spawn(&pid, Program.c_str(), &actions, &attributes,
                                                       argv, envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // The program keeps only its own end, so the host's exit can end the stream the program reads.
    if (sockets[1] >= 0)
        ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        return Said(VELMORA_TRANSLATE_NOOP("FlashHost",
                                           "The flash library host %1 cannot be started (%2)."),
                    {Program, ErrnoText(spawned)});
    }
    Socket = sockets[0];
    HostPid = pid;
    // Its end is seen by its exit too: a helper it forked may keep its socket open.
    HostPidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (HostPidFd >= 0)
        ::fcntl(HostPidFd, F_SETFD, FD_CLOEXEC);
    // A fresh reader, so unread bytes of an earlier host are never taken as the start of this
    // host's stream.
    Reader = TFrameReader();
    HelloDue = true;
    return {};
}

TUserText TFlashHost::AwaitHelloLocked() {
    // Cleared first: whatever the wait brings, this host's Hello is either taken or the host is
    // ended.
    HelloDue = false;
    if (!LibraryPathNotice.Empty())
        Notice(std::exchange(LibraryPathNotice, TUserText()));
    // The host binds the libraries and says how that went.
    try {
        // The Hello's deadline is fixed from now. It does not move with what the host sends.
        const TMessage hello = ReceiveLocked(TClock::now() + CallTimeout(), nullptr);
        const auto *said = std::get_if<THello>(&hello);
        if (said == nullptr) {
            KillLocked();
            return Said(VELMORA_TRANSLATE_NOOP(
                            "FlashHost", "The flash library host %1 did not start as expected."),
                        {Program});
        }
        if (!said->Fault.empty()) {
            // It cannot serve; it goes, and the fault is the program's to tell.
            CloseLocked();
            ReapLocked(ReapGrace);
            return TUserText::Unflattened(said->Fault);
        }
    } catch (const TFlashHostFault &fault) {
        return Said(
            VELMORA_TRANSLATE_NOOP("FlashHost", "The flash library host %1 did not start (%2)."),
            {Program, fault.Text});
    }
    // A fresh host after one that died: its libraries get the callbacks the old ones had.
    for (const TLibrary library : {TLibrary::Orbel, TLibrary::Tamo}) {
        const size_t index = LibraryIndex(library);
        if (!Registered[index])
            continue;
        TCall call;
        call.Operation = library == TLibrary::Orbel ? TOperation::register_printf_callback_orbel
                                                    : TOperation::register_printf_callback;
        call.Numbers = {Callbacks[index].load() != nullptr ? 1u : 0u};
        try {
            CallLocked(call);
        } catch (const TFlashHostFault &fault) {
            return Said(
                VELMORA_TRANSLATE_NOOP("FlashHost", "The fresh flash library host failed: %1."),
                {fault.Text});
        }
    }
    return {};
}

int32_t TFlashHost::Register(TLibrary library, TPrintfCallback cb) {
    TCall call;
    call.Operation = library == TLibrary::Orbel ? TOperation::register_printf_callback_orbel
                                                : TOperation::register_printf_callback;
    call.Numbers = {cb != nullptr ? 1u : 0u};
    // A call made while another holds the lock fails at once as Busy rather than waiting for it.
    std::unique_lock lock(CallLock, std::try_to_lock);
    if (!lock.owns_lock())
        throw TFlashHostFault(TFlashHostFault::TKind::Busy,
                              Said(VELMORA_TRANSLATE_NOOP(
                                  "FlashHost", "the flash libraries are busy with another call")));
    // Known before the call, so that the output of the call itself goes to it.
    Callbacks[LibraryIndex(library)] = cb;
    ForgetIdleDeathLocked();
    if (HostPid.load() == 0 || HelloDue) {
        // A registration is the first word of a fresh host's library anyway.
        Registered[LibraryIndex(library)] = false;
        if (TUserText fault = StartLocked(); !fault.Empty())
            throw TFlashHostFault(TFlashHostFault::TKind::Unavailable, fault);
    }
    const TResult result = CallLocked(call);
    Registered[LibraryIndex(library)] = true;
    return result.Status;
}

TResult TFlashHost::Call(TCall call) {
    std::unique_lock lock(CallLock, std::try_to_lock);
    if (!lock.owns_lock())
        throw TFlashHostFault(TFlashHostFault::TKind::Busy,
                              Said(VELMORA_TRANSLATE_NOOP(
                                  "FlashHost", "the flash libraries are busy with another call")));
    ForgetIdleDeathLocked();
    if (HostPid.load() == 0 || HelloDue)
        if (TUserText fault = StartLocked(); !fault.Empty())
            throw TFlashHostFault(TFlashHostFault::TKind::Unavailable, fault);
    return CallLocked(call);
}

TResult TFlashHost::CallLocked(const TCall &given) {
    TCall call = given;
    // Sent with every call, so the host makes the call in the program's current folder.
    call.Directory = CurrentDirectory();
    // Kept for Silence, which reports how much of this limit is left.
    LimitMs = LimitOf(&call).count();
    LastHeardNs = NowNs();
    // Resets LastHeardNs to 0 on every way out, a throw included, so Silence reports no call after
    // it.
    struct TBetweenCalls {
        std::atomic<int64_t> &Heard;
        ~TBetweenCalls() { Heard = 0; }
    } betweenCalls{LastHeardNs};
    SendLocked(call, &call);
    for (;;) {
        // No fixed deadline: ReceiveLocked counts from LastHeardNs, which each Output moves.
        TMessage message = ReceiveLocked(std::nullopt, &call);
        if (auto *result = std::get_if<TResult>(&message))
            return std::move(*result);
        const auto *output = std::get_if<TOutput>(&message);
        if (output == nullptr) {
            KillLocked();
            throw TFlashHostFault(
                TFlashHostFault::TKind::Malformed,
                Said(VELMORA_TRANSLATE_NOOP("FlashHost",
                                            "the flash library host answered %1 out of turn"),
                     {CallName(&call)}));
        }
        // Handed on as the library printed it; the library waits until it has been taken.
        if (const TPrintfCallback cb = Callbacks[LibraryIndex(output->Library)].load())
            cb(output->Text.c_str());
        SendLocked(TAck{}, &call);
        // Each Output restarts the silence clock. With a 30 s limit, output 25 s in moves the
        // deadline to 55 s.
        LastHeardNs = NowNs();
    }
}

void TFlashHost::SendLocked(const TMessage &message, const TCall *call) {
    // No SIGPIPE from a host that has gone: the write fails and the program goes on.
    const std::string frame = Encode(message);
    // A short send means the host is gone; HostGone reaps it and throws.
    if (SendFrame(Socket, frame, 0) < frame.size())
        HostGone(call);
}

TMessage TFlashHost::ReceiveLocked(std::optional<TClock::time_point> given, const TCall *call) {
    const TClock::time_point sent = TClock::now();
    bool told = false;
    for (;;) {
        if (std::optional<TMessage> message = Reader.Next())
            return std::move(*message);
        if (Reader.Malformed()) {
            const std::string why = Reader.Fault();
            KillLocked();
            throw TFlashHostFault(
                TFlashHostFault::TKind::Malformed,
                Said(VELMORA_TRANSLATE_NOOP("FlashHost", "the flash library host sent a "
                                                         "broken message during %1 (%2)"),
                     {CallName(call), why}));
        }
        const auto limit = given ? CallTimeout() : LimitOf(call);
        // Worked out again on each pass, so an Output taken by CallLocked pushes the deadline on.
        const TClock::time_point deadline =
            given ? *given
                  : TClock::time_point(std::chrono::nanoseconds(LastHeardNs.load())) + limit;
        // Rounded up, so 0.4 ms left waits 1 ms instead of ending the host early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
        if (left <= 0ms) {
            KillLocked();
            throw TFlashHostFault(
                TFlashHostFault::TKind::TimedOut,
                Said(VELMORA_TRANSLATE_NOOP("FlashHost",
                                            "the flash library sent nothing during %1 for %2 s "
                                            "and was ended"),
                     {CallName(call),
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::seconds>(limit).count())}),
                0, 0, limit);
        }
        // A person may be told what the program waits for, once a call has been silent long.
        auto wait = left;
        // Told at most once per receive, counted from the receive's start. This happens only for a
        // call whose limit equals the call timeout, never while the Hello is awaited.
        if (Waiting && call != nullptr && !given && !told && LimitOf(call) == CallTimeout()) {
            const auto due = std::chrono::ceil<std::chrono::milliseconds>(sent + WaitNoticeAfter -
                                                                          TClock::now());
            if (due <= 0ms) {
                told = true;
                Waiting();
                continue;
            }
            // Makes poll wake up in time to tell it.
            wait = std::min(wait, due);
        }
        pollfd watched[2] = {{Socket, POLLIN, 0}, {HostPidFd, POLLIN, 0}};
        const int ready =
            ::poll(watched, HostPidFd >= 0 ? 2 : 1, int(std::min<int64_t>(wait.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR)
            HostGone(call);
        if (ready <= 0)
            continue; // interrupted, or the deadline (looked at above) has come
        // Only the pidfd woke poll, so the host has exited. Data still waiting on the socket is
        // read on earlier passes, before this is reached.
        if (watched[0].revents == 0) {
            // The host has ended, and its socket has nothing more.
            HostGone(call);
        }
        char buffer[64 * 1024];
        // Non-blocking: a wake-up that brings no bytes (EAGAIN) just goes round again.
        const ssize_t got = ::recv(Socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            Reader.Append(buffer, size_t(got));
        else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            HostGone(call);
    }
}

void TFlashHost::HostGone(const TCall *call) {
    // Reaped first, since the status tells a crash from an exit. A host still running after
    // ReapGrace is killed and so reports SIGKILL. If HostPid is already 0 the status is 0, which
    // reads as exit status 0.
    const int status = ReapLocked(ReapGrace);
    CloseLocked();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        throw TFlashHostFault(
            TFlashHostFault::TKind::Crashed,
            Said(VELMORA_TRANSLATE_NOOP("FlashHost", "the flash library crashed (%1)"),
                 {SignalName(signal)}),
            signal);
    }
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string ended = std::to_string(exitStatus);
    throw TFlashHostFault(
        TFlashHostFault::TKind::Ended,
        call != nullptr
            ? Said(VELMORA_TRANSLATE_NOOP(
                       "FlashHost", "the flash library host ended during %1 (exit status %2)"),
                   {CallName(call), ended})
            : Said(VELMORA_TRANSLATE_NOOP("FlashHost",
                                          "the flash library host ended (exit status %1)"),
                   {ended}),
        0, exitStatus);
}

// With WNOHANG, only a host that has already ended is reaped; a running one leaves everything as
// it was.
void TFlashHost::ForgetIdleDeathLocked() {
    const pid_t pid = HostPid.load();
    int status = 0;
    if (pid == 0 || ::waitpid(pid, &status, WNOHANG) != pid)
        return;
    // It died between calls (killed, most likely): no call was cut short, and the next call
    // starts a fresh host.
    Notice(Said(VELMORA_TRANSLATE_NOOP("FlashHost", "The flash library host ended between calls "
                                                    "(%1); a fresh one is started."),
                {WIFSIGNALED(status)
                     ? TUserText(SignalName(WTERMSIG(status)))
                     : TUserText("FlashHost", VELMORA_TRANSLATE_NOOP("FlashHost", "it exited"))}));
    // That pid is reaped here already, so the state is cleared directly rather than through
    // ReapLocked.
    HostPid = 0;
    HelloDue = false;
    ClosePidFdLocked();
    CloseLocked();
}

void TFlashHost::KillLocked() {
    if (const pid_t pid = HostPid.load(); pid != 0)
        ::kill(pid, SIGKILL);
    // The grace bounds the wait, should the SIGKILL not end the host at once.
    ReapLocked(ReapGrace);
    CloseLocked();
}

int TFlashHost::ReapLocked(std::chrono::milliseconds grace) {
    const pid_t pid = HostPid.load();
    if (pid == 0)
        return 0;
    int status = 0;
    const auto until = TClock::now() + grace;
    // Polls every 2 ms until the grace runs out, then kills and waits without limit. A waitpid
    // error other than EINTR stops with status 0.
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno != EINTR))
            break;
        if (TClock::now() >= until) {
            // A host that closed its socket and lingers is ended; what it was, is its end.
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    // No host now, so the next Call or Register launches a fresh one.
    HostPid = 0;
    HelloDue = false;
    ClosePidFdLocked();
    return status;
}

void TFlashHost::ClosePidFdLocked() {
    if (HostPidFd >= 0)
        ::close(HostPidFd);
    HostPidFd = -1;
}

void TFlashHost::CloseLocked() {
    if (Socket >= 0)
        ::close(Socket);
    Socket = -1;
    // Drops any partial frame, so it cannot prefix the next host's bytes.
    Reader = TFrameReader();
}

std::optional<TFlashHost::TSilence> TFlashHost::Silence() const {
    const int64_t heard = LastHeardNs.load();
    if (heard == 0)
        return std::nullopt;
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(NowNs() - heard));
    // With a 30000 ms limit and 12 s since the last word, silent is 12000 and 18000 ms are left.
    // Past the limit, the time left stays at 0.
    return TSilence{silent, std::max(std::chrono::milliseconds(LimitMs.load()) - silent, 0ms)};
}
