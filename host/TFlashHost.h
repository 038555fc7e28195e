// The program's side of the flash-library host (velmora-flash-host): a process of ours that loads
// the two flash libraries and makes their calls, so that a crash or a hang inside closed code
// costs the device being programmed, never the program, its log or its report.
//
// One host serves every call of both libraries, list and run alike, for as long as it lives; a
// host that died is replaced by a fresh one at the next call, which first gets the callback
// registrations the libraries had. The host runs with the program's environment (LD_LIBRARY_PATH
// cleaned, see HostEnvironment), starts in the
// folder the program started the first host in (where the libraries are loaded, so relative paths
// of theirs mean the same), and makes each call in the program's current directory of the moment.
// Each piece of output a library prints is handed to the callback registered for that library on
// the thread that made the call, exactly as an imported library would, and the host's library
// waits until that callback has returned.
//
// Every call has a limit: a programming call that stays silent for the device timeout, and any
// other call (and the host's start, which binds the libraries) that stays silent for the call
// timeout, is given up as hung, and the host is ended. A host that dies is known by its exit (a
// pidfd), even while a helper it forked still holds its socket.
//
// The host is in a session of its own and ignores the terminal's and logout's signals (INT, QUIT,
// TERM, HUP): the program decides when a device's write may be cut short. It ends with the
// program (the kernel kills it when the thread that started it ends) and when its socket closes.
#pragma once

#include "FlashHostProtocol.h"
#include "PrintfCallback.h"
#include "UserText.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TFlashHost {
public:
    // A programming call that sends nothing for this long is hung.
    static constexpr std::chrono::seconds DefaultDeviceTimeout{600};
    // The longest device timeout one may set: a week.
    static constexpr std::chrono::seconds MaxDeviceTimeout{7 * 24 * 3600};
    // A device timeout as a person writes it: whole seconds, 1 to MaxDeviceTimeout.
    static std::optional<std::chrono::seconds> ParseDeviceTimeout(std::string_view text);
    // What the host tells a person by the way, outside any call's result: a line each. The
    // program shows it in the user's language; by default its English goes to stderr.
    using TNotice = std::function<void(const TUserText &)>;
    static void PrintEnglish(const TUserText &notice);

    // VELMORA_DEVICE_TIMEOUT, else the default; a value that is no timeout is told to notice in
    // one line and the default is kept.
    static std::chrono::seconds DeviceTimeoutFromEnvironment(const TNotice &notice = PrintEnglish);

    // Any call but a programming one (identification, matching, set selection, restart, the
    // registrations) and the host's start that sends nothing for this long is hung.
    static constexpr std::chrono::seconds DefaultCallTimeout{30};
    // VELMORA_CALL_TIMEOUT, else the default, as DeviceTimeoutFromEnvironment.
    static std::chrono::seconds CallTimeoutFromEnvironment(const TNotice &notice = PrintEnglish);

    // The environment a host runs with: the program's, but for LD_LIBRARY_PATH's empty and
    // relative folders, which the loader would look for in the host's folder (the package's) and
    // so load any library planted there. dropped gets the folders left out, as written; a
    // variable left with none is left out.
    static std::vector<std::string> HostEnvironment(const char *const *environment,
                                                    std::vector<std::string> &dropped);

    // program: the host's executable; by default the one in the program's library folder.
    explicit TFlashHost(std::string program = DefaultProgram());
    // Closes the socket, which ends an idle host; one that does not end soon is killed.
    ~TFlashHost();
    TFlashHost(const TFlashHost &) = delete;
    TFlashHost &operator=(const TFlashHost &) = delete;

    // ../lib/velmora-firmware-update/velmora-flash-host from the running program's own folder,
    // as the package installs it and the build tree lays it out.
    static std::string DefaultProgram();

    // Starts the host, which binds both flash libraries. Answers an empty text once they are
    // bound, else the sentence why not (the library's file and the loader's reason, or why the
    // host cannot start). Also called by the first call when nobody started the host.
    TUserText Start();
    // Starts the host without waiting for it to bind the libraries, so that the program can make
    // its window meanwhile; Start (or the first call) then waits for its word.
    void Launch();

    // Set before the first call: where the host's notices go (a host that ended between calls).
    void SetNotice(TNotice notice) { Notice = std::move(notice); }
    // Calling thread: waiting is told when a call (not a programming one) has been silent for
    // after; none tells nothing. A person at a terminal is told what the program waits for.
    void SetWaitNotice(std::chrono::milliseconds after, std::function<void()> waiting) {
        WaitNoticeAfter = after;
        Waiting = std::move(waiting);
    }

    // Any thread. The silence after which a programming call is given up.
    void SetDeviceTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds DeviceTimeout() const;
    // Any thread. The silence after which any other call, or the start, is given up.
    void SetCallTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds CallTimeout() const;

    // A library's registration: cb gets that library's output from now on, and the host's
    // library has a callback registered or none. Returns the library's result.
    int32_t Register(FlashHostProtocol::TLibrary library, TPrintfCallback cb);

    // Makes one call of a flash library (not a registration) in the current directory; returns
    // its result once the host has made it. Output printed meanwhile goes to the registered
    // callback. Throws TFlashHostFault when the host dies, is silent for the call's limit (it is
    // then ended), breaks the protocol or cannot be started; a later call starts a fresh host.
    // Calls from two threads at once are not served: the second throws (Busy).
    FlashHostProtocol::TResult Call(FlashHostProtocol::TCall call);

    // Any thread: during a call, how long the host has been silent and how long until the call is
    // given up. None between calls.
    struct TSilence {
        std::chrono::milliseconds Silent;
        std::chrono::milliseconds Left;
    };
    std::optional<TSilence> Silence() const;

    // The running host's process id, 0 while none runs (for tests and diagnostics).
    pid_t Pid() const { return HostPid.load(); }

private:
    using TClock = std::chrono::steady_clock;

    TUserText StartLocked();
    // Spawns the host; its word on the libraries is then due.
    TUserText LaunchLocked();
    TUserText AwaitHelloLocked();
    void SendLocked(const FlashHostProtocol::TMessage &message,
                    const FlashHostProtocol::TCall *call);
    // The next message from the host. Waits at most until the deadline when one is given, else
    // (during a call) until the call's limit after the host last spoke.
    FlashHostProtocol::TMessage ReceiveLocked(std::optional<TClock::time_point> deadline,
                                              const FlashHostProtocol::TCall *call);
    // The silence after which the call is given up.
    std::chrono::milliseconds LimitOf(const FlashHostProtocol::TCall *call) const;
    FlashHostProtocol::TResult CallLocked(const FlashHostProtocol::TCall &call);
    // The host has gone (its exit, EOF, a failed write): reaps it and throws what ended it.
    [[noreturn]] void HostGone(const FlashHostProtocol::TCall *call);
    // A host that died between calls is reaped and forgotten.
    void ForgetIdleDeathLocked();
    // Ends the host now (a hang, a broken message) and forgets it.
    void KillLocked();
    // Reaps the host within a grace period, killing it after; returns its wait status.
    int ReapLocked(std::chrono::milliseconds grace);
    void CloseLocked();
    void ClosePidFdLocked();

    const std::string Program;
    TNotice Notice = PrintEnglish;
    std::chrono::milliseconds WaitNoticeAfter{0};
    std::function<void()> Waiting;
    // The folders LD_LIBRARY_PATH lost for the host have been told.
    bool LibraryPathTold = false;
    // Where the first host started; later hosts start there too.
    std::string LaunchDirectory;
    std::mutex CallLock;
    int Socket = -1;
    // Readable once the host has ended.
    int HostPidFd = -1;
    std::atomic<pid_t> HostPid{0};
    // The host was launched and has not yet said whether it bound the libraries.
    bool HelloDue = false;
    // What the start has to tell of LD_LIBRARY_PATH, until it is told.
    TUserText LibraryPathNotice;
    FlashHostProtocol::TFrameReader Reader;
    std::atomic<int64_t> TimeoutMs{std::chrono::milliseconds(DefaultDeviceTimeout).count()};
    std::atomic<int64_t> CallTimeoutMs{std::chrono::milliseconds(DefaultCallTimeout).count()};
    // The callbacks the libraries were given (index: TLibrary - 1) and whether they were
    // registered at all, to register them again with a fresh host.
    std::atomic<TPrintfCallback> Callbacks[2] = {nullptr, nullptr};
    bool Registered[2] = {false, false};
    // When the host last spoke during the current call (steady clock, ns); 0 between calls.
    std::atomic<int64_t> LastHeardNs{0};
    // The current call's limit.
    std::atomic<int64_t> LimitMs{0};
};
