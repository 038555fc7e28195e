/*
 * Frames the messages exchanged with the flash host, and reads them back. Each frame is a 4-byte
 * little-endian length, a type byte, then the body fields. A number is 4 little-endian bytes. A
 * text is a length number followed by its bytes, or the NullText marker with no bytes. Encode
 * builds one frame from a message, and Decode reads at most one frame from the front of some
 * bytes. TFrameReader::Next runs Decode over its buffer from Start, moving past each message it
 * returns and keeping the first fault. SendFrame writes a frame and returns how much went out, so
 * a partial send can be resumed.
 */
#include "FlashHostProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace FlashHostProtocol {
namespace {

enum class TType : uint8_t { Hello = 1, Call = 2, Output = 3, Ack = 4, Result = 5 };

// An absent text is sent as this length with no bytes, so it stays distinct from an empty text of
// length 0.
constexpr uint32_t NullText = 0xFFFFFFFFu;
// Length, type.
constexpr size_t HeaderSize = 5;

// Lowest byte first, so 0x01020304 appends the bytes 04 03 02 01; TBodyReader::Number and Decode
// assemble numbers in the same order.
void PutNumber(std::string &out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFFu);
}

// What a text is on the C side: the bytes up to its first NUL, within the frame's room.
std::string_view CText(std::string_view text) {
    // Cutting at the first NUL keeps every encoded text free of NUL bytes, which TBodyReader::Text
    // would reject as malformed.
    const size_t nul = text.find('\0');
    if (nul != text.npos)
        text = text.substr(0, nul);
    return text.substr(0, MaxText);
}

void PutText(std::string &out, const std::optional<std::string> &text) {
    if (!text) {
        PutNumber(out, NullText);
        return;
    }
    // The length written is that of the cut text, so the length number and the appended bytes
    // always agree.
    const std::string_view bytes = CText(*text);
    PutNumber(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
}

// Reads the fields of one frame's body; any read past its end, or a text with a NUL byte, makes
// it malformed.
class TBodyReader {
public:
    explicit TBodyReader(std::string_view body) : Body(body) {}

    bool Number(uint32_t &value) {
        // Position only moves forward after a successful check, so it never passes Body.size() and
        // this subtraction cannot wrap.
        if (Body.size() - Position < 4)
            return Fail("the frame ends inside a number");
        value = 0;
        for (int index = 0; index < 4; ++index)
            value |= uint32_t(static_cast<unsigned char>(Body[Position + index])) << (8 * index);
        Position += 4;
        return true;
    }
    bool Byte(uint8_t &value) {
        if (Body.size() - Position < 1)
            return Fail("the frame ends before its field");
        value = static_cast<unsigned char>(Body[Position++]);
        return true;
    }
    bool Text(std::optional<std::string> &text) {
        uint32_t size = 0;
        if (!Number(size))
            return false;
        // The null marker is tested before the MaxText limit, so it is never mistaken for an
        // overlong text.
        if (size == NullText) {
            text.reset();
            return true;
        }
        if (size > MaxText)
            return Fail("a text is longer than any text sent");
        // The check is written as a subtraction so that Position + size cannot overflow with a
        // huge declared size.
        if (Body.size() - Position < size)
            return Fail("a text runs past the end of its frame");
        const std::string_view bytes = Body.substr(Position, size);
        if (bytes.find('\0') != bytes.npos)
            return Fail("a text holds a NUL byte");
        text = std::string(bytes);
        Position += size;
        return true;
    }
    bool PresentText(std::string &text) {
        std::optional<std::string> read;
        if (!Text(read))
            return false;
        if (!read)
            return Fail("a text that must be there is null");
        text = std::move(*read);
        return true;
    }
    bool End() {
        if (Position != Body.size())
            return Fail("the frame has bytes after its last field");
        return true;
    }
    // Only the first fault is kept, because later reads in an && chain are skipped. It always
    // returns false, so callers can write ok = reader.Fail(...).
    bool Fail(const char *why) {
        if (Fault.empty())
            Fault = why;
        return false;
    }

    std::string Fault;

private:
    std::string_view Body;
    size_t Position = 0;
};

// For every known type, message is assigned even when reading fails, so the caller must check the
// returned bool. An unknown type leaves message untouched.
bool ReadBody(TType type, std::string_view body, TMessage &message, std::string &fault) {
    TBodyReader reader(body);
    bool ok = false;
    switch (type) {
    case TType::Hello: {
        THello hello;
        ok = reader.PresentText(hello.Fault) && reader.End();
        message = std::move(hello);
        break;
    }
    case TType::Call: {
        TCall call;
        uint8_t operation = 0;
        std::optional<TShape> shape;
        ok = reader.Byte(operation);
        if (ok) {
            // The operation byte is checked before anything else is read, because its shape
            // decides how many texts and numbers follow.
            shape = ShapeOf(operation);
            if (!shape)
                ok = reader.Fail("the call names no operation of the flash libraries");
        }
        ok = ok && reader.PresentText(call.Directory);
        if (ok) {
            call.Operation = static_cast<TOperation>(operation);
            call.Texts.resize(shape->Texts);
            call.Numbers.resize(shape->Numbers);
            // Each read in these && chains runs only while ok holds, so reading stops at the first
            // failure.
            for (auto &text : call.Texts)
                ok = ok && reader.Text(text);
            for (uint32_t &number : call.Numbers)
                ok = ok && reader.Number(number);
            ok = ok && reader.End();
        }
        message = std::move(call);
        break;
    }
    case TType::Output: {
        TOutput output;
        uint8_t library = 0;
        ok = reader.Byte(library);
        if (ok && library != uint8_t(TLibrary::Tamo) && library != uint8_t(TLibrary::Orbel))
            ok = reader.Fail("the output names no flash library");
        // The byte is stored even when it names no library, but ok is then false.
        output.Library = static_cast<TLibrary>(library);
        ok = ok && reader.PresentText(output.Text) && reader.End();
        message = std::move(output);
        break;
    }
    case TType::Ack:
        ok = reader.End();
        message = TAck{};
        break;
    case TType::Result: {
        TResult result;
        uint32_t status = 0;
        uint32_t outs = 0;
        ok = reader.Number(status) && reader.Number(outs);
        // The count is limited before resize, so a hostile count cannot force a large allocation.
        if (ok && outs > 3)
            ok = reader.Fail("the result writes back more values than any operation has");
        // Status goes back through the uint32_t pattern, so a negative status sent by Encode reads
        // back unchanged.
        result.Status = static_cast<int32_t>(status);
        if (ok) {
            result.Numbers.resize(outs);
            for (uint32_t &number : result.Numbers)
                ok = ok && reader.Number(number);
            ok = ok && reader.End();
        }
        message = std::move(result);
        break;
    }
    default:
        reader.Fail("the frame has an unknown type");
        break;
    }
    fault = reader.Fault;
    return ok;
}

} // namespace

std::optional<TShape> ShapeOf(uint8_t operation) {
    switch (static_cast<TOperation>(operation)) {
    case TOperation::register_printf_callback:
    case TOperation::register_printf_callback_orbel:
        return TShape{0, 1, 0};
    case TOperation::GetEan:
        return TShape{0, 5, 3};
    case TOperation::GetEanOrbel:
        return TShape{1, 4, 2};
    case TOperation::matchIni:
        return TShape{1, 3, 0};
    case TOperation::matchIniOrbel:
        return TShape{1, 2, 0};
    case TOperation::SetFilename:
    case TOperation::SetFilenameOrbel:
        return TShape{1, 0, 0};
    case TOperation::DoProgram:
    case TOperation::cleanup_and_reset:
        return TShape{0, 1, 0};
    case TOperation::DoProgramOrbel:
    case TOperation::cleanup_and_reset_orbel:
        return TShape{1, 1, 0};
    }
    // An operation byte outside the listed cases falls out of the switch and yields nullopt.
    // ReadBody rejects such a call, and Encode then writes no texts or numbers for it.
    return std::nullopt;
}

const char *OperationName(TOperation operation) {
    switch (operation) {
    case TOperation::register_printf_callback:
        return "register_printf_callback";
    case TOperation::GetEan:
        return "GetEan";
    case TOperation::matchIni:
        return "matchIni";
    case TOperation::SetFilename:
        return "SetFilename";
    case TOperation::DoProgram:
        return "DoProgram";
    case TOperation::cleanup_and_reset:
        return "cleanup_and_reset";
    case TOperation::register_printf_callback_orbel:
        return "register_printf_callback_orbel";
    case TOperation::GetEanOrbel:
        return "GetEanOrbel";
    case TOperation::matchIniOrbel:
        return "matchIniOrbel";
    case TOperation::SetFilenameOrbel:
        return "SetFilenameOrbel";
    case TOperation::DoProgramOrbel:
        return "DoProgramOrbel";
    case TOperation::cleanup_and_reset_orbel:
        return "cleanup_and_reset_orbel";
    }
    return "an unknown operation";
}

TLibrary LibraryOf(TOperation operation) {
    // Every operation numbered at or above register_printf_callback_orbel counts as Orbel, so the
    // enum order decides the library.
    return uint8_t(operation) >= uint8_t(TOperation::register_printf_callback_orbel)
               ? TLibrary::Orbel
               : TLibrary::Tamo;
}

std::string Encode(const TMessage &message) {
    std::string body;
    // A TAck, or any alternative not matched below, is sent as an Ack with an empty body.
    TType type = TType::Ack;
    if (const auto *hello = std::get_if<THello>(&message)) {
        type = TType::Hello;
        PutText(body, hello->Fault);
    } else if (const auto *call = std::get_if<TCall>(&message)) {
        type = TType::Call;
        body += static_cast<char>(call->Operation);
        PutText(body, call->Directory);
        // Exactly the fields the operation has, so that the other side reads what it expects.
        const TShape shape = ShapeOf(uint8_t(call->Operation)).value_or(TShape{});
        for (size_t index = 0; index < shape.Texts; ++index)
            PutText(body, index < call->Texts.size() ? call->Texts[index] : std::nullopt);
        for (size_t index = 0; index < shape.Numbers; ++index)
            PutNumber(body, index < call->Numbers.size() ? call->Numbers[index] : 0);
    } else if (const auto *output = std::get_if<TOutput>(&message)) {
        type = TType::Output;
        body += static_cast<char>(output->Library);
        PutText(body, output->Text);
    } else if (const auto *result = std::get_if<TResult>(&message)) {
        type = TType::Result;
        // At most 3 numbers are written, the same limit the reader enforces, so an encoded result
        // always decodes.
        const size_t outs = std::min<size_t>(result->Numbers.size(), 3);
        PutNumber(body, static_cast<uint32_t>(result->Status));
        PutNumber(body, static_cast<uint32_t>(outs));
        for (size_t index = 0; index < outs; ++index)
            PutNumber(body, result->Numbers[index]);
    }
    std::string frame;
    frame.reserve(HeaderSize + body.size());
    // The length counts the type byte and the body but not itself. An Ack has length 1 and a
    // 5-byte frame.
    PutNumber(frame, static_cast<uint32_t>(1 + body.size()));
    frame += static_cast<char>(type);
    frame += body;
    return frame;
}

TDecoded Decode(std::string_view bytes) {
    TDecoded decoded;
    // With fewer than 4 bytes the length is still unknown, so the result is returned as built,
    // with no message and nothing consumed.
    if (bytes.size() < 4)
        return decoded;
    uint32_t length = 0;
    for (int index = 0; index < 4; ++index)
        length |= uint32_t(static_cast<unsigned char>(bytes[index])) << (8 * index);
    // The length is judged before its body arrives, so a bad frame is reported at once instead of
    // waiting for bytes that could never complete it.
    if (length == 0 || length > MaxFrame) {
        decoded.State = TDecoded::TState::Malformed;
        decoded.Fault = length == 0 ? "a frame is empty" : "a frame is longer than any message";
        return decoded;
    }
    // At least 4 bytes are present here, so bytes.size() - 4 cannot wrap.
    if (bytes.size() - 4 < length)
        return decoded;
    const auto type = static_cast<TType>(static_cast<unsigned char>(bytes[4]));
    std::string fault;
    // Only the length - 1 body bytes after the header are read, and any bytes after them are left
    // for the next call.
    if (!ReadBody(type, bytes.substr(HeaderSize, length - 1), decoded.Message, fault)) {
        decoded.State = TDecoded::TState::Malformed;
        decoded.Fault = fault;
        return decoded;
    }
    decoded.State = TDecoded::TState::Message;
    // The 4 length bytes are counted too, so the next frame starts exactly at Consumed.
    decoded.Consumed = 4 + size_t(length);
    return decoded;
}

std::optional<TMessage> TFrameReader::Next() {
    if (Malformed())
        return std::nullopt;
    // Only the unread tail is decoded, so frames already handed out are never seen again.
    TDecoded decoded = Decode(std::string_view(Buffer).substr(Start));
    switch (decoded.State) {
    case TDecoded::TState::NeedMore:
        // What was handed out goes, so that the buffer holds at most one frame and a piece.
        if (Start > 0) {
            Buffer.erase(0, Start);
            Start = 0;
        }
        return std::nullopt;
    case TDecoded::TState::Malformed:
        Failure = decoded.Fault;
        return std::nullopt;
    case TDecoded::TState::Message:
        Start += decoded.Consumed;
        // Emptying the buffer once everything is consumed keeps it from growing over a long
        // session.
        if (Start == Buffer.size()) {
            Buffer.clear();
            Start = 0;
        }
        return std::move(decoded.Message);
    }
    return std::nullopt;
}

// Sending starts at sent, so a caller can resume a frame that went out only in part. MSG_NOSIGNAL
// stops a closed peer from raising SIGPIPE, and an EINTR is retried. Any other error, or a send of
// 0 bytes, ends the loop early, and the returned count shows how far it got.
size_t SendFrame(int socket, std::string_view frame, size_t sent, int flags) {
    while (sent < frame.size()) {
        const ssize_t written =
            ::send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | flags);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        sent += size_t(written);
    }
    return sent;
}

} // namespace FlashHostProtocol
