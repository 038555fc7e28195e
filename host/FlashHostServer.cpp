#include "FlashHostServer.h"

#include "FlashHostProtocol.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

using namespace FlashHostProtocol;

namespace {

// The library callback has no context argument: it reaches the conversation through these.
// Socket and Reader are used by the serving thread between calls and by the printing thread
// during a call, while the serving thread waits inside the library, each under Printing, which
// also keeps printing threads to one piece at a time.
int Socket = -1;
TFrameReader Reader;
std::mutex Printing;
std::atomic<bool> InCall{false};
// The program broke the conversation while a piece waited for its Ack.
std::atomic<bool> Broken{false};
// The read end of the pipe that is the host's stdout and stderr (-1 when there is none), what
// was read from it and not yet sent (under Printing), and the library whose call is going on.
int StrayRead = -1;
std::string Stray;
std::atomic<TLibrary> CallLibrary{TLibrary::Tamo};

bool SendAll(const std::string &frame) {
    return SendFrame(Socket, frame, 0) == frame.size();
}

// The next message; none when the program closed the socket or sent no message.
std::optional<TMessage> Receive() {
    for (;;) {
        if (std::optional<TMessage> message = Reader.Next())
            return message;
        if (Reader.Malformed()) {
            Broken = true;
            return std::nullopt;
        }
        char buffer[64 * 1024];
        const ssize_t got = ::recv(Socket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        Reader.Append(buffer, size_t(got));
    }
}

// A text sent as Output, in as many messages as its length needs, each held until the program
// has taken it. Printing is held.
void SendOutput(TLibrary library, std::string_view text) {
    do {
        const std::string_view part = text.substr(0, MaxText);
        text.remove_prefix(part.size());
        if (Broken.load() || !SendAll(Encode(TOutput{library, std::string(part)})))
            return;
        const std::optional<TMessage> answer = Receive();
        if (!answer || !std::holds_alternative<TAck>(*answer)) {
            // Nobody takes the output any more: the program has gone or the conversation is
            // broken. The library's call is left to end; the serving loop ends the host after it.
            if (answer)
                Broken = true;
            return;
        }
    } while (!text.empty());
}

// Reads what the libraries wrote to the host's stdout and stderr so far and, during a call,
// sends it as that call's library's output. Printing is held. A library that closed both
// descriptors ends the pipe: nothing more comes from it.
void ForwardStray() {
    if (StrayRead < 0)
        return;
    // Not on the stack: a library's own thread may have a small one.
    static char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(StrayRead, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            ::close(StrayRead);
            StrayRead = -1;
        }
        if (got <= 0)
            break;
        Stray.append(buffer, size_t(got));
    }
    if (!InCall.load() || Stray.empty())
        return;
    // A NUL would end the text as the program reads it: the rest is kept.
    std::erase(Stray, '\0');
    SendOutput(CallLibrary.load(), Stray);
    Stray.clear();
}

// A piece a library printed: sent whole, and held until the program has taken it.
void Print(TLibrary library, const char *text) {
    if (text == nullptr || !InCall.load())
        return;
    const std::lock_guard lock(Printing);
    // What the library wrote to stdout or stderr before this piece is shown before it.
    ForwardStray();
    SendOutput(library, text);
}

// Forwards the stray output as it comes. Between calls it waits for the next call (Printing is
// held by the serving thread then), so nothing written is sent out of turn.
void ReadStray(int pipe) {
    for (;;) {
        pollfd ready{pipe, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
            return;
        const std::lock_guard lock(Printing);
        ForwardStray();
        if (StrayRead < 0)
            return;
    }
}

extern "C" void VELMORA_CALL PrintTamo(const char *text) {
    Print(TLibrary::Tamo, text);
}
extern "C" void VELMORA_CALL PrintOrbel(const char *text) {
    Print(TLibrary::Orbel, text);
}

const char *Text(const std::optional<std::string> &text) {
    return text ? text->c_str() : nullptr;
}

TResult Make(const TCall &call, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel) {
    const auto &n = call.Numbers;
    const auto card = [&] { return static_cast<int32_t>(n[0]); };
    TResult result;
    switch (call.Operation) {
    case TOperation::register_printf_callback:
        result.Status = tamo.register_printf_callback(n[0] != 0 ? &PrintTamo : nullptr);
        break;
    case TOperation::GetEan: {
        uint32_t a = n[1], b = n[2], c = n[3];
        const uint32_t given = n[4];
        result.Status = tamo.GetEan(card(), (given & 1) ? &a : nullptr, (given & 2) ? &b : nullptr,
                                    (given & 4) ? &c : nullptr);
        result.Numbers = {a, b, c};
        break;
    }
    case TOperation::matchIni:
        result.Status = tamo.matchIni(Text(call.Texts[0]), n[0], n[1], n[2]);
        break;
    case TOperation::SetFilename:
        result.Status = tamo.SetFilename(Text(call.Texts[0]));
        break;
    case TOperation::DoProgram:
        result.Status = tamo.DoProgram(card());
        break;
    case TOperation::cleanup_and_reset:
        result.Status = tamo.cleanup_and_reset(card());
        break;
    case TOperation::register_printf_callback_orbel:
        result.Status = orbel.register_printf_callback_orbel(n[0] != 0 ? &PrintOrbel : nullptr);
        break;
    case TOperation::GetEanOrbel: {
        uint32_t a = n[1], b = n[2];
        const uint32_t given = n[3];
        result.Status = orbel.GetEanOrbel(Text(call.Texts[0]), card(), (given & 1) ? &a : nullptr,
                                          (given & 2) ? &b : nullptr);
        result.Numbers = {a, b};
        break;
    }
    case TOperation::matchIniOrbel:
        result.Status = orbel.matchIniOrbel(Text(call.Texts[0]), n[0], n[1]);
        break;
    case TOperation::SetFilenameOrbel:
        result.Status = orbel.SetFilenameOrbel(Text(call.Texts[0]));
        break;
    case TOperation::DoProgramOrbel:
        result.Status = orbel.DoProgramOrbel(Text(call.Texts[0]), card());
        break;
    case TOperation::cleanup_and_reset_orbel:
        result.Status = orbel.cleanup_and_reset_orbel(Text(call.Texts[0]), card());
        break;
    }
    return result;
}

} // namespace

void TakeStandardOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        StrayRead = ends[0];
    } else if (const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) {
        // Never onto the program's own output, even when it cannot be shown.
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(nowhere, STDERR_FILENO);
        ::close(nowhere);
    }
    // Line-buffered, so that a library's printf reaches the log while its call goes on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

int ServeFlashCalls(int socket, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                    const std::string &bindFault) {
    Socket = socket;
    if (!SendAll(Encode(THello{bindFault})))
        return 0;
    if (!bindFault.empty())
        return 4;
    if (StrayRead >= 0)
        std::thread(ReadStray, StrayRead).detach();
    std::string directory;
    for (;;) {
        std::optional<TMessage> message;
        {
            const std::lock_guard lock(Printing);
            message = Receive();
        }
        if (!message)
            return Broken.load() ? 3 : 0;
        const auto *call = std::get_if<TCall>(&*message);
        if (call == nullptr)
            return 3;
        // The call is made where the program is; a folder that cannot be entered leaves the host
        // where it was, as the program's own call would find it gone.
        if (!call->Directory.empty() && call->Directory != directory)
            directory = ::chdir(call->Directory.c_str()) == 0 ? call->Directory : std::string();
        CallLibrary = LibraryOf(call->Operation);
        InCall = true;
        {
            const std::lock_guard lock(Printing);
            ForwardStray(); // written since the last call: the libraries' own words too
        }
        const TResult result = Make(*call, tamo, orbel);
        // What the call wrote to stdout and stderr is its output, shown before its result.
        std::fflush(stdout);
        std::fflush(stderr);
        const std::lock_guard lock(Printing);
        ForwardStray();
        InCall = false;
        if (Broken.load())
            return 3;
        if (!SendAll(Encode(result)))
            return 0;
    }
}
