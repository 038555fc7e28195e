// The demo package and bench stay in step: every demo device finds the set and the version the
// demo means it to show, and together the devices take every road of the list and the run.
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Package = VELMORA_DEMO_PACKAGE;
const fs::path Bench = VELMORA_DEMO_BENCH;

std::vector<std::string> SplitList(const std::string &text, char separator) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) {
        const size_t first = item.find_first_not_of(" \t");
        if (first != std::string::npos)
            items.push_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
    }
    return items;
}

uint32_t Hex(const std::string &text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

struct TBenchDevice {
    std::string Label, Driver;
    int32_t Card = 0;
    uint32_t Low = 0, High = 0, HwRevision = 0;
    int32_t Channels = 1;
    std::string FailItems;
};

std::vector<TBenchDevice> ReadBench() {
    const TIniFile bench(Bench);
    std::vector<TBenchDevice> devices;
    for (const std::string &label : bench.Sections()) {
        TBenchDevice device;
        device.Label = label;
        device.Driver = bench.ReadString(label, "driver", "");
        device.Card = bench.ReadInteger(label, "card", -1);
        const std::vector<std::string> ean = SplitList(bench.ReadString(label, "ean", ""), ':');
        if (ean.size() == 2) {
            device.Low = Hex(ean[0]);
            device.High = Hex(ean[1]);
        }
        device.HwRevision = static_cast<uint32_t>(bench.ReadInteger(label, "hw_revision", 0));
        device.Channels = bench.ReadInteger(label, "channels", 1);
        device.FailItems = bench.ReadString(label, "fail_items", "");
        devices.push_back(device);
    }
    return devices;
}

// The flash libraries' matching as the stand-ins do it: a set fits when its ini lists the
// product number's low half under Products and, for Tamo sets that list HwRevisions, the board's
// hardware revision among them. Identification gives the low half, the high half and (Tamo) the
// hardware revision.
class TPackageMatcher : public TTamoFlashLibrary, public TOrbelFlashLibrary {
public:
    explicit TPackageMatcher(std::vector<TBenchDevice> devices) : Devices(std::move(devices)) {}

    int32_t register_printf_callback(TPrintfCallback) override { return 0; }
    int32_t GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) override {
        for (const TBenchDevice &device : Devices) {
            if (device.Card == card) {
                *a = device.Low;
                *b = device.High;
                *c = device.HwRevision;
                return 0;
            }
        }
        return -1;
    }
    int32_t matchIni(const char *path, uint32_t a, uint32_t, uint32_t c) override {
        return Fits(path, a, c, true) ? 0 : 1;
    }
    int32_t SetFilename(const char *) override { return 0; }
    int32_t DoProgram(int32_t) override { return 0; }
    int32_t cleanup_and_reset(int32_t) override { return 0; }

    int32_t register_printf_callback_orbel(TPrintfCallback) override { return 0; }
    int32_t GetEanOrbel(const char *, int32_t card, uint32_t *a, uint32_t *b) override {
        uint32_t c = 0;
        return GetEan(card, a, b, &c);
    }
    int32_t matchIniOrbel(const char *path, uint32_t a, uint32_t) override {
        return Fits(path, a, 0, false) ? 0 : 1;
    }
    int32_t SetFilenameOrbel(const char *) override { return 0; }
    int32_t DoProgramOrbel(const char *, int32_t) override { return 0; }
    int32_t cleanup_and_reset_orbel(const char *, int32_t) override { return 0; }

private:
    static bool Fits(std::string path, uint32_t low, uint32_t hwRevision, bool tamo) {
        for (char &ch : path) {
            if (ch == '\\')
                ch = '/';
        }
        if (!fs::is_regular_file(Package / path))
            return false;
        const TIniFile ini(Package / path);
        bool listed = false;
        for (const std::string &product : SplitList(ini.ReadString("default", "Products", ""), ','))
            listed = listed || Hex(product) == low;
        const std::string revisions = ini.ReadString("default", "HwRevisions", "");
        if (!listed || !tamo || revisions.empty())
            return listed;
        for (const std::string &revision : SplitList(revisions, ',')) {
            if (std::strtoul(revision.c_str(), nullptr, 10) == hwRevision)
                return true;
        }
        return false;
    }

    std::vector<TBenchDevice> Devices;
};

// What each demo device is there to show, in attach order.
struct TExpected {
    std::string Label;
    std::string Directory; // the set the list finds
    std::string Version;   // the list's "New firmware version"
};

const std::vector<TExpected> Expected = {
    {"Orbel USB HS", "currentdir", "3.5.1F"},      // qcany, root set, image
    {"Orbel Pro 2xHS", "morbel", "4.2.1C"},        // qcanyr, morbel, image
    {"Orbel PCIe 4xHS", "pcie", "2.7.10B"},        // qcanf, pcie, image
    {"Orbel Mini PCIe HS", "unknown", ""},         // qcany whose set is only in pcie
    {"Leaf Light HS", "currentdir", "2.4.A0"},     // qcanl, root set, image
    {"Leaf Dune rev 2", "dune", "5.2.3A"},         // qcanl, dune by hardware revision
    {"Leaf Dune rev 3", "dunev2", "6.0.2C"},       // qcanl, dunev2 by hardware revision
    {"Orbel Pro Logger", "morbel", "4.2.28"},      // no image: the set's ini, in decimal
    {"Leaf SemiPro HS", "unknown", ""},            // no set fits
    {"Orbel Virtual", "excluded", ""},             // never listed
    {"Orbel USB HS rev B", "currentdir", "3.6.2"}, // root set, the variant's image; keeps firmware
};

bool IsExcluded(const TBenchDevice &device) {
    return device.Low == 0x30005679 || device.Low == 0x30006348;
}

TEST(DemoPackage, HoldsEverySetWithItsIniAndReleaseNotes) {
    EXPECT_TRUE(fs::is_regular_file(Package / "readme.txt"));
    EXPECT_TRUE(fs::is_regular_file(Package / "ReleaseNotes.txt"));
    EXPECT_TRUE(fs::is_regular_file(Package / "orbelflash.ini"));
    EXPECT_TRUE(fs::is_regular_file(Package / "tamoflash.ini"));
    for (const auto &[folder, ini] :
         {std::pair{"morbel", "orbelflash.ini"}, std::pair{"pcie", "orbelflash.ini"},
          std::pair{"dune", "tamoflash.ini"}, std::pair{"dunev2", "tamoflash.ini"}}) {
        EXPECT_TRUE(fs::is_regular_file(Package / folder / ini)) << folder;
        EXPECT_TRUE(fs::is_regular_file(Package / folder / "ReleaseNotes.txt")) << folder;
        EXPECT_FALSE(ReadIniVersion(Package / folder / ini).empty()) << folder;
    }
}

TEST(DemoPackage, EveryBenchDeviceShowsTheSetAndVersionItIsMeantTo) {
    const std::vector<TBenchDevice> devices = ReadBench();
    ASSERT_EQ(devices.size(), Expected.size());
    TPackageMatcher libraries(devices);
    for (size_t i = 0; i < devices.size(); ++i) {
        const TBenchDevice &device = devices[i];
        SCOPED_TRACE(device.Label);
        ASSERT_EQ(device.Label, Expected[i].Label);
        if (Expected[i].Directory == "excluded") {
            EXPECT_TRUE(IsExcluded(device));
            continue;
        }
        EXPECT_FALSE(IsExcluded(device));
        const std::string dir =
            GetFirmwareDirectory(libraries, libraries, device.Driver, device.Card);
        EXPECT_EQ(dir, Expected[i].Directory);
        EXPECT_EQ(GetNewFirmwareVersion(Package, dir, device.Low, device.High),
                  Expected[i].Version);
    }
}

TEST(DemoPackage, TheMiniPcieCardIsProgrammedFromPcie) {
    // The list finds no set for it, but the programming run also tries pcie, which holds its image.
    const std::vector<TBenchDevice> devices = ReadBench();
    TPackageMatcher libraries(devices);
    for (const TBenchDevice &device : devices) {
        if (device.Label != "Orbel Mini PCIe HS")
            continue;
        uint32_t a = 0, b = 0;
        libraries.GetEanOrbel(device.Driver.c_str(), device.Card, &a, &b);
        EXPECT_EQ(libraries.matchIniOrbel("pcie\\orbelflash.ini", a, b), 0);
        EXPECT_EQ(FindImageVersion(Package / "pcie", device.Low, device.High), "2.7.10B");
        return;
    }
    FAIL() << "no Mini PCIe card on the bench";
}

TEST(DemoPackage, TheBenchTakesEveryRoad) {
    std::set<std::string> drivers;
    bool severalChannels = false, firmwareUnreadable = false;
    std::set<int32_t> cards;
    for (const TBenchDevice &device : ReadBench()) {
        drivers.insert(device.Driver);
        severalChannels = severalChannels || device.Channels > 1;
        for (const std::string &item : SplitList(device.FailItems, ','))
            firmwareUnreadable = firmwareUnreadable || item == "9";
        EXPECT_TRUE(cards.insert(device.Card).second) << "card " << device.Card << " twice";
    }
    EXPECT_EQ(drivers, (std::set<std::string>{"qcany", "qcanyr", "qcanf", "qcanl"}));
    EXPECT_TRUE(severalChannels);
    EXPECT_TRUE(firmwareUnreadable);
}

} // namespace
