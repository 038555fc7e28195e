// The messages between the program and its flash-library host (velmora-flash-host), which loads
// the two flash libraries and makes their calls in a process of its own, so that a crash or a
// hang inside a library costs one device and not the program.
//
// A frame is a 32-bit little-endian length (of what follows it), a type byte and the type's
// fields. Numbers are 32-bit little-endian; a text is a 32-bit length and its bytes, or the length
// 0xFFFFFFFF for a null pointer. A text never holds a NUL byte: the libraries take and print
// NUL-terminated text.
//
//   program -> host   Call    operation, current directory, texts, numbers
//                     Ack     the last Output has been taken (shown in the log)
//   host -> program   Hello   empty once the libraries are bound, else why they are not
//                     Output  the library that printed, and the piece it printed
//                     Result  the operation's status and the values it wrote back
//
// Plain functions: the program, the host, the tests and the fuzz target share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace FlashHostProtocol {

// Every operation of the two flash libraries, in their headers' order.
enum class TOperation : uint8_t {
    register_printf_callback = 1,
    GetEan,
    matchIni,
    SetFilename,
    DoProgram,
    cleanup_and_reset,
    register_printf_callback_orbel,
    GetEanOrbel,
    matchIniOrbel,
    SetFilenameOrbel,
    DoProgramOrbel,
    cleanup_and_reset_orbel,
};

enum class TLibrary : uint8_t { Tamo = 1, Orbel = 2 };

// What a call of an operation carries: how many texts and numbers, and how many numbers its
// result writes back.
struct TShape {
    size_t Texts = 0;
    size_t Numbers = 0;
    size_t Outs = 0;
};
std::optional<TShape> ShapeOf(uint8_t operation);
const char *OperationName(TOperation operation);
// The library whose operation it is.
TLibrary LibraryOf(TOperation operation);

// The calls' own numbers, in order:
//   register_printf_callback[_orbel]   present (1: a callback, 0: none)
//   GetEan                             card, then a, b, c as the caller holds them, then the
//                                      mask of the out pointers given (bit 0 a, 1 b, 2 c)
//   GetEanOrbel (text driver)          card, a, b, mask (bit 0 a, 1 b)
//   matchIni (text path)               a, b, c;  matchIniOrbel (text path): a, b
//   SetFilename[Orbel] (text name)     none
//   DoProgram                          card;  DoProgramOrbel (text driver): card
//   cleanup_and_reset                  card;  cleanup_and_reset_orbel (text driver): card
// A Result's numbers are what GetEan wrote back (a, b, c) and GetEanOrbel (a, b); none else.
struct TCall {
    TOperation Operation = TOperation::register_printf_callback;
    // The program's current directory for the call; empty: the host stays where it is.
    std::string Directory;
    std::vector<std::optional<std::string>> Texts;
    std::vector<uint32_t> Numbers;

    bool operator==(const TCall &) const = default;
};

// Fault: empty once the libraries are bound, else why not, as a flattened TUserText.
struct THello {
    std::string Fault;
    bool operator==(const THello &) const = default;
};

struct TOutput {
    TLibrary Library = TLibrary::Tamo;
    std::string Text;
    bool operator==(const TOutput &) const = default;
};

struct TAck {
    bool operator==(const TAck &) const = default;
};

struct TResult {
    int32_t Status = 0;
    std::vector<uint32_t> Numbers;
    bool operator==(const TResult &) const = default;
};

using TMessage = std::variant<THello, TCall, TOutput, TAck, TResult>;

// The largest frame either side sends or takes: far above any sound call or piece of output,
// and small enough that a broken peer cannot make the other side hold much memory.
inline constexpr size_t MaxFrame = 16u << 20;
// The longest text a message carries: a call's two texts (its directory and its own) fit one
// frame. A longer piece of output goes in several messages.
inline constexpr size_t MaxText = MaxFrame / 2 - 64;

// The whole frame of a message. A text longer than the frame allows is cut; a text's NUL byte
// ends it, as the C side would read it.
std::string Encode(const TMessage &message);

// One message from the start of the bytes received so far.
struct TDecoded {
    enum class TState { NeedMore, Message, Malformed } State = TState::NeedMore;
    TMessage Message;
    // The bytes the frame took (State Message).
    size_t Consumed = 0;
    // Why the bytes are no frame (State Malformed).
    std::string Fault;
};
TDecoded Decode(std::string_view bytes);

// Sends a frame from byte sent on over a socket, without SIGPIPE and through interruptions,
// until all of it is sent or the socket refuses more (an error, a closed peer, or no room with
// MSG_DONTWAIT among flags). Returns how far it got: frame.size() when all of it went.
size_t SendFrame(int socket, std::string_view frame, size_t sent, int flags = 0);

// Collects the bytes of a stream and hands out its messages, one at a time.
class TFrameReader {
public:
    void Append(const char *bytes, size_t size) { Buffer.append(bytes, size); }
    // The next whole message, none while more bytes are needed. Once the stream is malformed it
    // stays so and Fault() says why.
    std::optional<TMessage> Next();
    const std::string &Fault() const { return Failure; }
    bool Malformed() const { return !Failure.empty(); }
    // Bytes received and not yet handed out.
    size_t Pending() const { return Buffer.size() - Start; }

private:
    std::string Buffer;
    size_t Start = 0;
    std::string Failure;
};

} // namespace FlashHostProtocol
