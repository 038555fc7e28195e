// The check of a sealed 1 GiB package against sha256sum -c over the same files in the same run:
// the program reads every listed file once and hashes it with OpenSSL as it reads.
#include "BenchShared.h"

#include "PackageSeal.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Eight images of 128 MiB of noise in the package's sets, sealed.
struct TSealedGigabyte {
    // Owns the folder with the sealed package. The folder lives as long as the kept fixture, so
    // both benchmarks read the same files.
    QTemporaryDir Package;
    fs::path Root;

    TSealedGigabyte() {
        if (!Package.isValid())
            throw std::runtime_error("no temporary folder for the package");
        Root = Package.path().toStdString();
        std::ofstream(Root / "orbelflash.ini") << "[default]\n";
        // Image i goes to folders[i % 4], so each of the four folders, the root included, holds
        // two images.
        const char *folders[] = {"", "morbel", "pcie", "dune"};
        // 1 << 17 words of 8 bytes each make 1,048,576 bytes, which is one block of a MiB.
        std::vector<uint64_t> block(1 << 17); // 1 MiB
        // A fixed seed makes the noise the same on every run. The state carries over between
        // blocks and images, so no image repeats another.
        uint64_t noise = 0x9E3779B97F4A7C15u;
        for (int image = 0; image < 8; ++image) {
            const fs::path folder = Root / folders[image % 4];
            fs::create_directories(folder);
            std::ofstream out(folder / ("image" + std::to_string(image) + ".img"),
                              std::ios::binary);
            for (int mebibyte = 0; mebibyte < 128; ++mebibyte) {
                for (uint64_t &word : block) {
                    // An xorshift step with shifts 13, 7 and 17, giving fast noise that no
                    // compression or deduplication can shorten.
                    noise ^= noise << 13;
                    noise ^= noise >> 7;
                    noise ^= noise << 17;
                    word = noise;
                }
                // Eight images of 128 blocks of 1 MiB each make exactly the 1 GiB that the byte
                // counts below report.
                out.write(reinterpret_cast<const char *>(block.data()),
                          std::streamsize(block.size() * sizeof(uint64_t)));
            }
        }
        // Any error from sealing stops the fixture, so neither benchmark times a package that is
        // only partly sealed.
        if (!SealPackage(Root, nullptr, {}).Errors.isEmpty())
            throw std::runtime_error("the package could not be sealed");
    }
};

void BM_CheckSealedPackage1GiB(benchmark::State &state) {
    auto &fixture = Kept<TSealedGigabyte>();
    for (auto _ : state) {
        const TSealCheck check = CheckSeal(fixture.Root, nullptr);
        // Every check must find the package intact. Otherwise the benchmark stops with an error
        // instead of timing a failing check.
        if (check.State != TSealCheck::TState::Intact) {
            state.SkipWithError("the package does not check out");
            return;
        }
    }
    // Reporting 2^30 bytes per iteration lets the output show throughput, for comparison with
    // sha256sum.
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(1) << 30));
}
BENCHMARK(BM_CheckSealedPackage1GiB)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same files through coreutils' sha256sum -c.
void BM_Sha256sumCheck1GiB(benchmark::State &state) {
    auto &fixture = Kept<TSealedGigabyte>();
    // The command runs in the package root, where the seal's SHA256SUMS lists the files by their
    // paths. --quiet prints only failures and --strict fails on malformed lines.
    const std::string command =
        "cd '" + fixture.Root.string() + "' && sha256sum --quiet --strict -c SHA256SUMS";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sha256sum -c refused the package");
            return;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(1) << 30));
}
BENCHMARK(BM_Sha256sumCheck1GiB)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
