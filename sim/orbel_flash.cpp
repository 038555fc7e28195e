// Scaffolding: no device is attached. Replaced by the bench-backed stand-in.
#include "orbel_flash.h"

extern "C" {
int32_t VELMORA_CALL register_printf_callback_orbel(TPrintfCallback) {
    return 0;
}
int32_t VELMORA_CALL GetEanOrbel(const char *, int32_t, uint32_t *, uint32_t *) {
    return -1;
}
int32_t VELMORA_CALL matchIniOrbel(const char *, uint32_t, uint32_t) {
    return -1;
}
int32_t VELMORA_CALL SetFilenameOrbel(const char *) {
    return -1;
}
int32_t VELMORA_CALL DoProgramOrbel(const char *, int32_t) {
    return -1;
}
int32_t VELMORA_CALL cleanup_and_reset_orbel(const char *, int32_t) {
    return -1;
}
}
