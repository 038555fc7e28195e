// The worker of a "qcany", "qcanyr" or "qcanf" device: programs it through orbel_flash.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TProgramThread.h"

class TOrbelThread final : public TProgramThread {
public:
    TOrbelThread(TOrbelFlashLibrary &library, std::string dn, int32_t i);
    ~TOrbelThread() override;

protected:
    void ProgramBlocking() override;

private:
    TOrbelFlashLibrary &Library;
};
