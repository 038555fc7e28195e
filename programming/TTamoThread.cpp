#include "TTamoThread.h"

TTamoThread::TTamoThread(TTamoFlashLibrary &library, int32_t i, TProgressLog &log)
    : TProgramThread(std::string(), i, log), Library(library) {}

TTamoThread::~TTamoThread() {
    Finish();
}

void TTamoThread::ProgramBlocking() {
    Status = Library.DoProgram(Index);
}
