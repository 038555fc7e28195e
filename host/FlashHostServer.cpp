#include "FlashHostServer.h"

#include "FlashHostProtocol.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>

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

// A piece a library printed: sent whole, and held until the program has taken it.
void Print(TLibrary library, const char *text) {
    if (text == nullptr || !InCall.load())
        return;
    const std::lock_guard lock(Printing);
    SendOutput(library, text);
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

int ServeFlashCalls(int socket, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                    const std::string &bindFault) {
    Socket = socket;
    if (!SendAll(Encode(THello{bindFault})))
        return 0;
    if (!bindFault.empty())
        return 4;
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
        InCall = true;
        const TResult result = Make(*call, tamo, orbel);
        InCall = false;
        if (Broken.load())
            return 3;
        const std::lock_guard lock(Printing);
        if (!SendAll(Encode(result)))
            return 0;
    }
}
