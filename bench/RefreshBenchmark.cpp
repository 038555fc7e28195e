// The device-list refresh: 64 devices whose firmware sets hold 1,000 images each, against the
// bare reads of those images' headers.
#include "BenchShared.h"

#include "ImageHeader.h"
#include "PackageLayout.h"
#include "TCurrentDirectory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Devices = 64;
constexpr int ImagesPerSet = 1000;

// How a device finds its set: its driver, the set's folder and the match path that fits it.
struct TSetKind {
    const char *Driver;
    const char *Folder; // "" for the package's root
    const char *Match;
    bool Tamo;
};
const TSetKind SetKinds[] = {
    {"qcany", "", PackageLayout::RootOrbelMatch, false},
    {"qcanyr", "morbel", PackageLayout::MorbelMatch, false},
    {"qcanf", "pcie", PackageLayout::PcieMatch, false},
    {"qcanl", "", PackageLayout::RootTamoMatch, true},
    {"qcanl", "dune", PackageLayout::DuneMatch, true},
    {"qcanl", "dunev2", PackageLayout::DuneV2Match, true},
};

void WriteFile(const fs::path &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Images for products no bench device has, so that every device's lookup reads its whole set.
std::vector<std::string> WriteImages(const fs::path &folder) {
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int index = 0; index < ImagesPerSet; ++index) {
        TImageHeader header;
        header.ProductHigh = 0x73;
        header.ProductLow = 0x40000000 + index;
        header.Version = TImageHeader::MakeVersion(1, 0, static_cast<uint32_t>(index));
        const auto bytes = header.Bytes();
        std::string image(bytes.begin(), bytes.end());
        image.append(96, '\xA5'); // a little payload after the header
        const fs::path file = folder / ("image_" + std::to_string(index) + ".img");
        WriteFile(file, image);
        files.push_back(file.string());
    }
    return files;
}

struct TRefreshFixture {
    QTemporaryDir Package;
    // Per device, the image files of its set.
    std::vector<const std::vector<std::string> *> DeviceImages;
    std::vector<std::vector<std::string>> SetImages;
    TBenchWindow Window;

    TRefreshFixture() {
        if (!Package.isValid())
            throw std::runtime_error("no temporary folder for the package");
        const fs::path root = Package.path().toStdString();
        WriteFile(root / "orbelflash.ini", "[default]\nProducts=\n");
        WriteFile(root / "tamoflash.ini", "[default]\nProducts=\n");
        WriteFile(root / "readme.txt", "Benchmark package\n");
        for (const TSetKind &kind : SetKinds) {
            const fs::path folder = *kind.Folder ? root / kind.Folder : root;
            SetImages.push_back(WriteImages(folder));
            if (*kind.Folder)
                WriteFile(folder / (kind.Tamo ? "tamoflash.ini" : "orbelflash.ini"),
                          "[default]\nMajorVersion=1\nMinorVersion=2\nBuildNumber=3\n");
        }

        TFakeServices &fakes = Window.Fakes;
        for (int card = 0; card < Devices; ++card) {
            const size_t kind = static_cast<size_t>(card) % std::size(SetKinds);
            const uint32_t identity = 0x30001000u + static_cast<uint32_t>(card);
            fakes.Can.AddDevice("Velmora Bench Device " + std::to_string(card),
                                SetKinds[kind].Driver, card, 10000 + card, 48, identity, 0x73);
            fakes.TamoFlash.Identities[card] = {identity, 0x73, 1};
            fakes.OrbelFlash.Identities[card] = {identity, 0x73, 0};
            if (SetKinds[kind].Tamo)
                fakes.TamoFlash.Fits(SetKinds[kind].Match, identity);
            else
                fakes.OrbelFlash.Fits(SetKinds[kind].Match, identity);
            DeviceImages.push_back(&SetImages[kind]);
        }

        const TCurrentDirectoryGuard home;
        TCurrentDirectory::Set(root);
        Window.Open(TMainForm::SelectDevicesPage);
    }

    void ClearCalls() {
        Window.Fakes.Can.Log.Clear();
        Window.Fakes.TamoFlash.Log.Clear();
        Window.Fakes.OrbelFlash.Log.Clear();
    }
};

// The window's own refresh (F5): every channel read, every set selected, every image of each
// device's set read until one fits (none does here), and the rows rebuilt.
void BM_RefreshDeviceList(benchmark::State &state) {
    auto &fixture = Kept<TRefreshFixture>();
    const TCurrentDirectoryGuard home;
    TCurrentDirectory::Set(fixture.Package.path().toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ClearCalls();
        state.ResumeTiming();
        fixture.Window.Form->RefreshDeviceList();
    }
    if (fixture.Window.Form->RowCount() != Devices)
        state.SkipWithError("the list does not show every device");
}
BENCHMARK(BM_RefreshDeviceList)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Nothing but opening each of those images, reading its 32-byte header and closing it again.
void BM_ReadImageHeadersBare(benchmark::State &state) {
    auto &fixture = Kept<TRefreshFixture>();
    for (auto _ : state) {
        for (const std::vector<std::string> *images : fixture.DeviceImages)
            for (const std::string &file : *images) {
                std::array<unsigned char, TImageHeader::Size> header{};
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                const ssize_t got = fd < 0 ? -1 : ::read(fd, header.data(), header.size());
                if (fd >= 0)
                    ::close(fd);
                if (got != static_cast<ssize_t>(header.size())) {
                    state.SkipWithError("an image could not be read");
                    return;
                }
                benchmark::DoNotOptimize(header);
            }
    }
}
BENCHMARK(BM_ReadImageHeadersBare)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
