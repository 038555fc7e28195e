/*
 * Gives each test its own temporary folder, points the bench and trace environment variables into
 * it, and undoes all of this after the test: library state, callbacks, selected sets, variables,
 * current directory and the folder. Helpers write files and firmware images into the folder, read
 * trace lines, and capture stderr by pointing descriptor 2 at a temporary file. Printed keeps each
 * callback piece under a mutex, because programming runs on a worker thread. ReadInt reads one
 * 4-byte item with a sentinel value.
 */
#include "SimTestSupport.h"

#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

void TSimTest::SetUp() {
    // The start directory is recorded before anything else, so TearDown can return to it even
    // after the test changes directory.
    StartDirectory = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "velmora-sim-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it gets the string's writable buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    ::setenv("VELMORA_BENCH", BenchPath().c_str(), 1);
    ::setenv("VELMORA_TRACE", TracePath().c_str(), 1);
    Printed::Clear();
}

void TSimTest::TearDown() {
    // Leave the libraries as a fresh process would find them.
    canUnloadLibrary();
    // Null callbacks and null set names return both libraries to having none registered or
    // selected. Their return values are not needed here.
    register_printf_callback(nullptr);
    register_printf_callback_orbel(nullptr);
    SetFilename(nullptr);
    SetFilenameOrbel(nullptr);
    ::unsetenv("VELMORA_BENCH");
    ::unsetenv("VELMORA_TRACE");
    fs::current_path(StartDirectory);
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code error;
    fs::remove_all(Dir, error);
}

void TSimTest::WriteFile(const std::string &relative, const std::string &content) const {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    ASSERT_TRUE(file.good()) << path;
}

std::string TSimTest::ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void TSimTest::WriteImage(const std::string &relative, int32_t eanHigh, int32_t eanLow,
                          uint32_t version, size_t size) const {
    // Bytes outside the header stay 0xA5. The three header words are stored little-endian at
    // offsets 16, 20 and 24, so size must be at least 28. For example, version 0x02020100 is
    // stored as 00 01 02 02 at offset 24.
    std::string bytes(size, '\xA5');
    const auto put = [&](size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>(value >> (8 * i));
    };
    put(16, static_cast<uint32_t>(eanHigh));
    put(20, static_cast<uint32_t>(eanLow));
    put(24, version);
    WriteFile(relative, bytes);
}

std::vector<std::string> TSimTest::TraceLines() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(TracePath()));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

void TSimTest::ClearTrace() const {
    std::error_code error;
    fs::remove(TracePath(), error);
}

void TSimTest::ChangeDirectory(const std::string &relative) const {
    fs::current_path(Path(relative));
}

std::string CaptureStderr(const std::function<void()> &action) {
    // Flushing before the redirect keeps earlier buffered output out of the capture. Flushing
    // after the action pushes everything it wrote into the file before stderr is restored.
    std::fflush(stderr);
    std::FILE *capture = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    action();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(capture);
    std::string text;
    char buffer[512];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        text.append(buffer, got);
    std::fclose(capture);
    return text;
}

namespace Printed {
namespace {
// The mutex guards Received, since Callback may run on a programming worker thread while the test
// reads or clears the list.
std::mutex Mutex;
std::vector<std::string> Received;
} // namespace

void Callback(const char *text) {
    std::lock_guard lock(Mutex);
    Received.emplace_back(text);
}

std::vector<std::string> Pieces() {
    std::lock_guard lock(Mutex);
    return Received;
}

void Clear() {
    std::lock_guard lock(Mutex);
    Received.clear();
}
} // namespace Printed

int32_t ReadInt(int32_t channel, int32_t item, int32_t *status) {
    // The sentinel is returned unchanged if the call writes nothing, for example on a failed read.
    int32_t value = -12345;
    const int32_t result = canGetChannelData(channel, item, &value, sizeof value);
    if (status != nullptr)
        *status = result;
    return value;
}
