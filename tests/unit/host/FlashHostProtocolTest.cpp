// The messages between the program and its flash-library host: every message survives its own
// framing, however the stream is cut, and bytes that are no message are refused with a reason,
// never read past their frame. And how long a side looks for the other's answer before it sleeps.
#include "FlashHostProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace FlashHostProtocol;

namespace {

// Builds a call from its fields. The directory defaults to a package subfolder, so only calls that
// pass one, such as the GetEan case, carry an empty directory.
TCall Call(TOperation operation, std::vector<std::optional<std::string>> texts,
           std::vector<uint32_t> numbers, std::string directory = "/pkg/dune") {
    TCall call;
    call.Operation = operation;
    call.Directory = std::move(directory);
    call.Texts = std::move(texts);
    call.Numbers = std::move(numbers);
    return call;
}

// One of each kind, with the texts and numbers at their edges.
std::vector<TMessage> Messages() {
    // The stream test compares what it reads against a fresh copy of this list, so the order here
    // is the order expected back.
    return {
        THello{},
        THello{"The device library libtamo_flash.so lacks the operation DoProgram."},
        Call(TOperation::register_printf_callback_orbel, {}, {1}),
        Call(TOperation::GetEan, {}, {3, 0, 0xFFFFFFFFu, 7, 7}, ""),
        Call(TOperation::GetEanOrbel, {"qcany"}, {0x80000000u, 1, 2, 3}),
        Call(TOperation::matchIni, {"dune\\tamoflash.ini"}, {1, 2, 3}),
        Call(TOperation::matchIniOrbel, {std::nullopt}, {0, 0}),
        Call(TOperation::SetFilenameOrbel, {""}, {}),
        Call(TOperation::DoProgramOrbel, {"qcan\xE9r"}, {5}),
        Call(TOperation::cleanup_and_reset, {}, {42}),
        TOutput{TLibrary::Tamo, "Erasing flash..."},
        TOutput{TLibrary::Orbel, "\rWriting block 3/10\r\n"},
        TOutput{TLibrary::Orbel, ""},
        TAck{},
        TResult{0, {}},
        TResult{-7, {805323799, 115, 2}},
    };
}

// Turns small integers into raw bytes, one char each, so frames can be written by hand; four-byte
// fields are listed low byte first.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

} // namespace

// Each frame must decode at once and consume exactly its own bytes, so nothing of a following
// frame would be swallowed.
TEST(FlashHostProtocolTest, EveryMessageComesBackAsItWasSent) {
    for (const TMessage &message : Messages()) {
        const std::string frame = Encode(message);
        const TDecoded decoded = Decode(frame);
        ASSERT_EQ(decoded.State, TDecoded::TState::Message) << decoded.Fault;
        EXPECT_EQ(decoded.Consumed, frame.size());
        EXPECT_EQ(decoded.Message, message);
    }
}

// All frames are joined and fed in pieces of 1, 2, 3, 7 and 64 bytes and in one whole piece, so
// frame edges fall at many offsets. Draining Next after each append must give the same list with
// nothing left pending.
TEST(FlashHostProtocolTest, AStreamCutAnywhereGivesTheSameMessagesInOrder) {
    std::string stream;
    for (const TMessage &message : Messages())
        stream += Encode(message);
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), stream.size()}) {
        TFrameReader reader;
        std::vector<TMessage> received;
        // The last piece takes whatever remains: a 100-byte stream fed in 7-byte pieces ends with
        // a 2-byte append.
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t size = std::min(piece, stream.size() - at);
            reader.Append(stream.data() + at, size);
            while (std::optional<TMessage> message = reader.Next())
                received.push_back(std::move(*message));
            ASSERT_FALSE(reader.Malformed()) << reader.Fault();
        }
        EXPECT_EQ(received, Messages()) << "pieces of " << piece;
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

TEST(FlashHostProtocolTest, ACallCarriesExactlyItsOperationsFields) {
    // Missing fields are sent as none and zero, extra ones are not sent: the other side reads
    // the shape it expects.
    const TCall shortCall = Call(TOperation::GetEan, {}, {3});
    // GetEan has five numbers, so the one given is followed by four zeros.
    const TDecoded decoded = Decode(Encode(shortCall));
    ASSERT_EQ(decoded.State, TDecoded::TState::Message);
    EXPECT_EQ(std::get<TCall>(decoded.Message).Numbers, (std::vector<uint32_t>{3, 0, 0, 0, 0}));

    // DoProgram carries one number and no text, so the extra text and the second number are
    // dropped.
    const TCall longCall = Call(TOperation::DoProgram, {"extra"}, {3, 4});
    const TCall read = std::get<TCall>(Decode(Encode(longCall)).Message);
    EXPECT_TRUE(read.Texts.empty());
    EXPECT_EQ(read.Numbers, std::vector<uint32_t>{3});
}

// The string is built with an explicit length so the NUL stays inside it. Decode refuses a text
// holding a NUL, so the encoder must cut the text there.
TEST(FlashHostProtocolTest, ATextEndsAtItsFirstNulAsTheLibrarySeesIt) {
    const TOutput output{TLibrary::Tamo, std::string("done\0hidden", 11)};
    EXPECT_EQ(std::get<TOutput>(Decode(Encode(output)).Message).Text, "done");
}

TEST(FlashHostProtocolTest, WhatIsNoMessageIsRefusedWithItsReason) {
    struct TCase {
        const char *Name;
        std::string Bytes;
        const char *Fault;
    };
    // Read low byte first, the length is 0x01000001, over 16 million, so the frame is refused from
    // its header alone rather than waiting for the body.
    const std::string tooLong = Bytes({0x01, 0x00, 0x00, 0x01, 0x01});
    // In "null hello" a text length of 0xFFFFFFFF marks a null text. In "call without its
    // directory" the frame ends right after the operation, where the directory's length belongs.
    const std::vector<TCase> cases = {
        {"empty frame", Bytes({0, 0, 0, 0}), "a frame is empty"},
        {"longer than any message", tooLong, "a frame is longer than any message"},
        {"unknown type", Bytes({1, 0, 0, 0, 9}), "the frame has an unknown type"},
        {"unknown operation", Bytes({2, 0, 0, 0, 2, 99}),
         "the call names no operation of the flash libraries"},
        {"operation zero", Bytes({2, 0, 0, 0, 2, 0}),
         "the call names no operation of the flash libraries"},
        {"ack with a body", Bytes({2, 0, 0, 0, 4, 0}), "the frame has bytes after its last field"},
        {"text past its frame", Bytes({6, 0, 0, 0, 1, 9, 0, 0, 0, 'a'}),
         "a text runs past the end of its frame"},
        {"NUL inside a text", Bytes({7, 0, 0, 0, 1, 2, 0, 0, 0, 'a', 0}),
         "a text holds a NUL byte"},
        {"null hello", Bytes({5, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}),
         "a text that must be there is null"},
        {"number cut short", Bytes({3, 0, 0, 0, 5, 0, 0}), "the frame ends inside a number"},
        {"too many values back", Bytes({9, 0, 0, 0, 5, 0, 0, 0, 0, 4, 0, 0, 0}),
         "the result writes back more values than any operation has"},
        {"output of no library", Bytes({6, 0, 0, 0, 3, 3, 0, 0, 0, 0}),
         "the output names no flash library"},
        {"call without its directory", Bytes({2, 0, 0, 0, 2, 5}), "the frame ends inside a number"},
    };
    // Each case is checked alone through Decode and again inside a reader stream between two acks.
    for (const TCase &test : cases) {
        const TDecoded decoded = Decode(test.Bytes);
        EXPECT_EQ(decoded.State, TDecoded::TState::Malformed) << test.Name;
        EXPECT_EQ(decoded.Fault, test.Fault) << test.Name;

        // A reader stays refused: nothing after a broken frame is trusted.
        TFrameReader reader;
        // The first ack is returned, the broken frame then stops the reader, and the trailing ack
        // is never returned, not even by a later Next.
        const std::string stream = Encode(TAck{}) + test.Bytes + Encode(TAck{});
        reader.Append(stream.data(), stream.size());
        EXPECT_TRUE(reader.Next().has_value()) << test.Name;
        EXPECT_FALSE(reader.Next().has_value()) << test.Name;
        EXPECT_TRUE(reader.Malformed()) << test.Name;
        EXPECT_FALSE(reader.Next().has_value()) << test.Name;
    }
}

// Every proper prefix, the empty one included, must report NeedMore rather than Malformed, so a
// frame split across reads is not refused early.
TEST(FlashHostProtocolTest, AFrameNotYetWholeWaitsForMore) {
    const std::string frame = Encode(TOutput{TLibrary::Orbel, "Writing 10%"});
    for (size_t size = 0; size < frame.size(); ++size)
        EXPECT_EQ(Decode(std::string_view(frame).substr(0, size)).State, TDecoded::TState::NeedMore)
            << size;
}
