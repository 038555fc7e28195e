// The one table the benchmarks end in: each figure beside its baseline from the same run, as a
// ratio or a cost per item, with its target. Printed as Markdown, so that it can go into
// docs/performance.md as it is.
#pragma once

#include "TCollectingReporter.h"

#include <cstdio>
#include <string>

// The CPU model, the number of cores and the date (UTC).
std::string MachineDescription();

// Prints the rows whose benchmarks ran; answers the number of targets missed.
int PrintResultTable(const TCollectingReporter &results, std::FILE *out);
