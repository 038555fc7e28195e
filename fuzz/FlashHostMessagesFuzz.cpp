// The messages the program and its flash-library host read from each other, over any bytes,
// however the stream is cut: the reader never reads past a frame, a stream it refuses stays
// refused, and every message it hands out is framed again into exactly the bytes it came from
// (so nothing is read loosely: no field is skipped, guessed or cut).
//
// The first input byte sets how the rest is cut into reads: every (byte + 1) bytes.
#include "FlashHostProtocol.h"
#include "FuzzEntry.h"

#include <algorithm>
#include <string>
#include <string_view>

using namespace FlashHostProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    const std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);

    // One frame at a time, straight from the bytes.
    size_t at = 0;
    std::string reframed;
    for (;;) {
        const TDecoded decoded = Decode(stream.substr(at));
        if (decoded.State != TDecoded::TState::Message) {
            FUZZ_CHECK(decoded.State == TDecoded::TState::NeedMore || !decoded.Fault.empty());
            break;
        }
        FUZZ_CHECK(decoded.Consumed >= 5 && decoded.Consumed <= stream.size() - at);
        const std::string frame = Encode(decoded.Message);
        FUZZ_CHECK(frame == stream.substr(at, decoded.Consumed));
        reframed += frame;
        at += decoded.Consumed;
    }
    const bool refused =
        at < stream.size() && Decode(stream.substr(at)).State == TDecoded::TState::Malformed;

    // The same bytes through the reader, cut into reads: the same messages, the same end.
    TFrameReader reader;
    std::string read;
    for (size_t start = 0; start < stream.size(); start += piece) {
        reader.Append(stream.data() + start, std::min(piece, stream.size() - start));
        while (const std::optional<TMessage> message = reader.Next())
            read += Encode(*message);
    }
    FUZZ_CHECK(read == reframed);
    FUZZ_CHECK(reader.Malformed() == refused);
    if (!refused)
        FUZZ_CHECK(reader.Pending() == stream.size() - at);
    return 0;
}
