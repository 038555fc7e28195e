/*
 * Builds the pieces block by block, 100 to a block, until at least count exist, then trims the
 * last block so exactly count are returned.
 */
#include "ProgressPieces.h"

std::vector<std::string> MakeProgressPieces(int count) {
    std::vector<std::string> pieces;
    pieces.reserve(static_cast<size_t>(count));
    for (int block = 0; static_cast<int>(pieces.size()) < count; ++block) {
        pieces.push_back("Programming card 0 from block_" + std::to_string(block) + ".img\n");
        pieces.push_back("Erasing flash...");
        pieces.push_back(" done\n");
        pieces.push_back("Writing");
        for (int percent = 1; percent <= 95; ++percent)
            pieces.push_back(" " + std::to_string(percent) + "%");
        pieces.push_back(" done; verifying... ok\n");
    }
    // With count 250, three blocks make 300 pieces and this keeps the first 250; with count 0 the
    // loop never runs.
    pieces.resize(static_cast<size_t>(count));
    return pieces;
}
