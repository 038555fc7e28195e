// Scaffolding: no device is attached. Replaced by the bench-backed stand-in.
#include "tamo_flash.h"

extern "C" {
int32_t VELMORA_CALL register_printf_callback(TPrintfCallback) {
    return 0;
}
int32_t VELMORA_CALL GetEan(int32_t, uint32_t *, uint32_t *, uint32_t *) {
    return -1;
}
int32_t VELMORA_CALL matchIni(const char *, uint32_t, uint32_t, uint32_t) {
    return -1;
}
int32_t VELMORA_CALL SetFilename(const char *) {
    return -1;
}
int32_t VELMORA_CALL DoProgram(int32_t) {
    return -1;
}
int32_t VELMORA_CALL cleanup_and_reset(int32_t) {
    return -1;
}
}
