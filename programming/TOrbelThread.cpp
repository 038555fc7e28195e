#include "TOrbelThread.h"

#include <utility>

TOrbelThread::TOrbelThread(TOrbelFlashLibrary &library, std::string dn, int32_t i,
                           TProgressLog &log)
    : TProgramThread(std::move(dn), i, log), Library(library) {}

TOrbelThread::~TOrbelThread() {
    Finish();
}

void TOrbelThread::ProgramBlocking() {
    Status = Library.DoProgramOrbel(DriverName.c_str(), Index);
}
