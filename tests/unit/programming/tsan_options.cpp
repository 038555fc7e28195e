// ThreadSanitizer settings of the threading tests, so that a plain ctest run applies them.
extern "C" const char *__tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" VELMORA_TSAN_SUPPRESSIONS;
}
