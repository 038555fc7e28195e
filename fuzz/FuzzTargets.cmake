# The fuzz entry functions: one source each, and the libraries that hold the code it exercises.
# fuzz/CMakeLists.txt builds them as libFuzzer targets (clang, VELMORA_FUZZ=ON); the ordinary
# tests build them again with a plain main that replays the saved inputs (tests/fuzz).
# One line: scripts/fuzz reads the list from it.
set(VELMORA_FUZZ_TARGETS ini_integer ini_file readme line_joining log_frames bench image_header flash_host_messages progress_parser)

set(VELMORA_FUZZ_ini_integer_SOURCE IniIntegerFuzz.cpp)
set(VELMORA_FUZZ_ini_integer_LIBRARIES velmora_firmware)

set(VELMORA_FUZZ_ini_file_SOURCE IniFileFuzz.cpp)
set(VELMORA_FUZZ_ini_file_LIBRARIES velmora_firmware)

# The instructions' decoding lives with the window.
set(VELMORA_FUZZ_readme_SOURCE ReadmeFuzz.cpp)
set(VELMORA_FUZZ_readme_LIBRARIES velmora_app velmora_platform Qt6::Core)

set(VELMORA_FUZZ_line_joining_SOURCE LineJoiningFuzz.cpp)
set(VELMORA_FUZZ_line_joining_LIBRARIES velmora_programming Qt6::Core)

set(VELMORA_FUZZ_progress_parser_SOURCE ProgressParserFuzz.cpp)
set(VELMORA_FUZZ_progress_parser_LIBRARIES velmora_programming Qt6::Core)

# The log box lives with the window.
set(VELMORA_FUZZ_log_frames_SOURCE LogFramesFuzz.cpp)
set(VELMORA_FUZZ_log_frames_LIBRARIES velmora_app Qt6::Widgets)

set(VELMORA_FUZZ_bench_SOURCE BenchFuzz.cpp)
set(VELMORA_FUZZ_bench_LIBRARIES velmora_sim_bench)

set(VELMORA_FUZZ_image_header_SOURCE ImageHeaderFuzz.cpp)
set(VELMORA_FUZZ_image_header_LIBRARIES velmora_firmware velmora_sim_bench)

# What the program and the flash-library host read from each other.
set(VELMORA_FUZZ_flash_host_messages_SOURCE FlashHostMessagesFuzz.cpp)
set(VELMORA_FUZZ_flash_host_messages_LIBRARIES velmora_flash_host_protocol)

# The libraries whose code the targets exercise; a fuzz build instruments them for coverage.
set(VELMORA_FUZZ_INSTRUMENTED velmora_platform velmora_firmware velmora_programming velmora_app
                              velmora_sim_bench velmora_libs velmora_flash_host_protocol
                              velmora_flash_host_client)
