/*
 * Programs the device at its index through the library, keeps the status, and calls Finish when
 * destroyed.
 */
#include "TTamoThread.h"

TTamoThread::TTamoThread(TTamoFlashLibrary &library, int32_t i)
    : TProgramThread(std::string(), i), Library(library) {}

TTamoThread::~TTamoThread() {
    Finish();
}

void TTamoThread::ProgramBlocking() {
    Status = Library.DoProgram(Index);
}
