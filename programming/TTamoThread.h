// The worker of a "qcanl" device: programs it through tamo_flash.
#pragma once

#include "TProgramThread.h"
#include "TTamoFlashLibrary.h"

class TTamoThread final : public TProgramThread {
public:
    TTamoThread(TTamoFlashLibrary &library, int32_t i);
    ~TTamoThread() override;

protected:
    void ProgramBlocking() override;

private:
    TTamoFlashLibrary &Library;
};
