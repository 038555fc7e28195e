// Runs a fuzz entry function over every file in the folders (or files) named on the command
// line, in name order: the saved crash inputs and the seed corpus, replayed by the ordinary
// tests. A folder that does not exist is skipped; no input at all is a failure, since it means
// the folders were named wrongly.
#include "FuzzEntry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsIn(const fs::path &place) {
    std::vector<fs::path> inputs;
    std::error_code error;
    if (fs::is_regular_file(place, error)) {
        inputs.push_back(place);
        return inputs;
    }
    if (!fs::is_directory(place, error)) {
        std::cout << "replay: no folder " << place << ", skipped\n";
        return inputs;
    }
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(place)) {
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char **argv) {
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path &input : InputsIn(argv[i])) {
            std::ifstream file(input, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
            if (!file.good() && !file.eof()) {
                std::cout << "replay: cannot read " << input << "\n";
                return 1;
            }
            std::cout << "replay: " << input.string() << std::endl; // named before a crash
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::cout << "replay: no input found\n";
        return 1;
    }
    std::cout << "replay: " << replayed << " inputs, every rule held\n";
    return 0;
}
