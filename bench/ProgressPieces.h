// Progress text as the flash libraries print it: a line announcing the image, a few words on
// erasing, then a percentage a piece on one long line, and a closing word.
#pragma once

#include <string>
#include <vector>

// The first count pieces of an endless stream; every 100 pieces make three lines.
std::vector<std::string> MakeProgressPieces(int count);
