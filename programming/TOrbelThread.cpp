/*
 * Worker that passes its driver name and card index to the library's orbel programming call and
 * keeps the status.
 */
#include "TOrbelThread.h"

#include <utility>

TOrbelThread::TOrbelThread(TOrbelFlashLibrary &library, std::string dn, int32_t i)
    : TProgramThread(std::move(dn), i), Library(library) {}

TOrbelThread::~TOrbelThread() {
    Finish();
}

void TOrbelThread::ProgramBlocking() {
    Status = Library.DoProgramOrbel(DriverName.c_str(), Index);
}
