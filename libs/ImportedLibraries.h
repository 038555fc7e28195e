// Binding the three device libraries. Each operation is looked up once, before the window
// appears, so that a missing library or operation is reported at start, never found only when
// a run reaches a device (a lazily bound import would end the program there).
#pragma once

#include <string>

#include "UserText.h"

// The libraries' file names, found as the dynamic loader finds them (the program's RUNPATH).
struct TLibraryFiles {
    std::string Can = "libbusdrv32.so";
    std::string Tamo = "libtamo_flash.so";
    std::string Orbel = "liborbel_flash.so";
};

// Loads the libraries and looks up every operation. Answers an empty text once all are bound,
// else one sentence (UserText.h) naming the library's file and the operation or the loader's
// reason; the operations bound before stay bound then.
TUserText BindImportedLibraries(const TLibraryFiles &files = {});
// The same for the CAN library alone (the program, whose flash libraries are in the host) and
// for the two flash libraries alone (the flash-library host).
TUserText BindImportedCanLibrary(const TLibraryFiles &files = {});
TUserText BindImportedFlashLibraries(const TLibraryFiles &files = {});
