// A fresh temporary folder per test with its own bench and trace file, the current directory
// restored afterwards, and a recorder for the flash libraries' progress callback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string &relative) const { return Dir + "/" + relative; }
    std::string BenchPath() const { return Path("bench.ini"); }
    std::string TracePath() const { return Path("trace.log"); }

    void WriteBench(const std::string &text) const { WriteFile("bench.ini", text); }
    std::string ReadBench() const { return ReadFile(BenchPath()); }
    void WriteFile(const std::string &relative, const std::string &content) const;
    static std::string ReadFile(const std::string &path);
    // A firmware image whose header names the product (EAN halves) and version.
    void WriteImage(const std::string &relative, int32_t eanHigh, int32_t eanLow, uint32_t version,
                    size_t size = 64) const;

    std::vector<std::string> TraceLines() const;
    void ClearTrace() const;
    void ChangeDirectory(const std::string &relative) const;

    std::string Dir;
    // The directory the test process started in (and returns to after each test).
    std::string StartDirectory;
};

// Everything written to stderr while the action runs.
std::string CaptureStderr(const std::function<void()> &action);

// The progress callback the tests register: keeps every piece it receives.
namespace Printed {
void Callback(const char *text);
std::vector<std::string> Pieces();
void Clear();
} // namespace Printed

// One 32-bit item read through the CAN library; the status is reported through status.
int32_t ReadInt(int32_t channel, int32_t item, int32_t *status = nullptr);
