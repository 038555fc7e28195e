// Scaffolding: no device is attached. Replaced by the bench-backed stand-in.
#include "busdrv32.h"

extern "C" {
void VELMORA_CALL canInitializeLibrary(void) {}
int32_t VELMORA_CALL canUnloadLibrary(void) {
    return 0;
}
int32_t VELMORA_CALL canGetNumberOfChannels(int32_t *count) {
    *count = 0;
    return 0;
}
int32_t VELMORA_CALL canGetChannelData(int32_t, int32_t, void *, uint32_t) {
    return -1;
}
int32_t VELMORA_CALL canOpenChannel(int32_t, int32_t) {
    return -1;
}
int32_t VELMORA_CALL zqFlashLeds(int32_t, int32_t, int32_t) {
    return -1;
}
int32_t VELMORA_CALL canClose(int32_t) {
    return -1;
}
}
