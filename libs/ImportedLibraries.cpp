#include "ImportedLibraries.h"

#include "TCanLibrary.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"
#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Every operation, typed by its declaration, so that the bindings cannot drift from the headers.
struct TCanImports {
    decltype(&::canInitializeLibrary) canInitializeLibrary = nullptr;
    decltype(&::canUnloadLibrary) canUnloadLibrary = nullptr;
    decltype(&::canGetNumberOfChannels) canGetNumberOfChannels = nullptr;
    decltype(&::canGetChannelData) canGetChannelData = nullptr;
    decltype(&::canOpenChannel) canOpenChannel = nullptr;
    decltype(&::zqFlashLeds) zqFlashLeds = nullptr;
    decltype(&::canClose) canClose = nullptr;
};

struct TFlashImports {
    decltype(&::register_printf_callback) register_printf_callback = nullptr;
    decltype(&::GetEan) GetEan = nullptr;
    decltype(&::matchIni) matchIni = nullptr;
    decltype(&::SetFilename) SetFilename = nullptr;
    decltype(&::DoProgram) DoProgram = nullptr;
    decltype(&::cleanup_and_reset) cleanup_and_reset = nullptr;

    decltype(&::register_printf_callback_orbel) register_printf_callback_orbel = nullptr;
    decltype(&::GetEanOrbel) GetEanOrbel = nullptr;
    decltype(&::matchIniOrbel) matchIniOrbel = nullptr;
    decltype(&::SetFilenameOrbel) SetFilenameOrbel = nullptr;
    decltype(&::DoProgramOrbel) DoProgramOrbel = nullptr;
    decltype(&::cleanup_and_reset_orbel) cleanup_and_reset_orbel = nullptr;
};

// The bound operations, as the dynamic loader's import table held them before. Set once all
// are bound and never freed: the libraries stay loaded until the process ends, and a worker may
// be inside a call.
std::atomic<const TCanImports *> CanBound{nullptr};
std::atomic<const TFlashImports *> FlashBound{nullptr};
std::mutex Binding;

// The folders the loader searches for the program's own libraries, in its order: the
// LD_LIBRARY_PATH, the program's RUNPATH ($ORIGIN expanded), the system's folders. Asked of the
// loader, since a plain dlopen searches the RUNPATH of its caller, which is not the program when
// a sanitizer's runtime stands in for dlopen.
std::vector<std::string> ProgramSearchFolders() {
    std::vector<std::string> folders;
    void *program = ::dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program == nullptr || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    // malloc'd, so aligned for the structure.
    std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(
        static_cast<Dl_serinfo *>(std::malloc(size.dls_size)), &std::free);
    if (!info)
        return folders;
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (::dlinfo(program, RTLD_DI_SERINFO, info.get()) != 0)
        return folders;
    for (unsigned index = 0; index < info->dls_cnt; ++index)
        if (info->dls_serpath[index].dls_name != nullptr)
            folders.emplace_back(info->dls_serpath[index].dls_name);
    return folders;
}

// Loads the library as the loader would find it for the program, binding everything now.
void *OpenLibrary(const std::string &file) {
    if (file.find('/') == std::string::npos)
        for (const std::string &folder : ProgramSearchFolders()) {
            const std::string path = folder + "/" + file;
            if (::access(path.c_str(), F_OK) == 0)
                return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    // Not in those folders: the loader's own search (its cache) has the last word and the error.
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

class TLibraryBinder {
public:
    // Loads the library unless an earlier library failed, whose fault is the one to tell.
    TLibraryBinder(const std::string &file, TUserText &fault) : File(file), Fault(fault) {
        if (!Fault.Empty())
            return;
        Handle = OpenLibrary(file);
        if (Handle == nullptr) {
            const char *why = ::dlerror();
            Fault = TUserText(
                "ImportedLibraries",
                VELMORA_TRANSLATE_NOOP("ImportedLibraries",
                                       "The device library %1 cannot be loaded (%2)."),
                {file, why != nullptr ? TUserText(why)
                                      : TUserText("ImportedLibraries",
                                                  VELMORA_TRANSLATE_NOOP("ImportedLibraries",
                                                                         "reason unknown"))});
        }
    }

    // Looks up the operation unless an earlier step failed.
    template <class TFunction> TLibraryBinder &Bind(const char *name, TFunction &function) {
        if (!Fault.Empty())
            return *this;
        ::dlerror();
        void *symbol = ::dlsym(Handle, name);
        if (symbol == nullptr) {
            Fault =
                TUserText("ImportedLibraries",
                          VELMORA_TRANSLATE_NOOP("ImportedLibraries",
                                                 "The device library %1 lacks the operation %2."),
                          {LoadedPath(), name});
            return *this;
        }
        function = reinterpret_cast<TFunction>(symbol);
        return *this;
    }

private:
    // The file the loader took, which may not be the one expected.
    std::string LoadedPath() const {
        link_map *map = nullptr;
        if (::dlinfo(Handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name &&
            *map->l_name != '\0')
            return map->l_name;
        return File;
    }

    const std::string &File;
    TUserText &Fault;
    void *Handle = nullptr;
};

// Every program of ours binds before its first call (ImportedLibraries.h); a call before that is
// a fault of the program, said instead of a crash.
[[noreturn]] void NotBound(const char *sentence) {
    throw TUserError(TUserText("ImportedLibraries", sentence));
}

const TCanImports &CanImports() {
    if (const TCanImports *imports = CanBound.load(std::memory_order_acquire))
        return *imports;
    NotBound(VELMORA_TRANSLATE_NOOP("ImportedLibraries",
                                    "The CAN interface library was called before it was bound."));
}

const TFlashImports &FlashImports() {
    if (const TFlashImports *imports = FlashBound.load(std::memory_order_acquire))
        return *imports;
    NotBound(VELMORA_TRANSLATE_NOOP("ImportedLibraries",
                                    "A flash library was called before it was bound."));
}

} // namespace

TUserText BindImportedCanLibrary(const TLibraryFiles &files) {
    const std::lock_guard lock(Binding);
    auto imports = std::make_unique<TCanImports>();
    TUserText fault;
    TLibraryBinder(files.Can, fault)
        .Bind("canInitializeLibrary", imports->canInitializeLibrary)
        .Bind("canUnloadLibrary", imports->canUnloadLibrary)
        .Bind("canGetNumberOfChannels", imports->canGetNumberOfChannels)
        .Bind("canGetChannelData", imports->canGetChannelData)
        .Bind("canOpenChannel", imports->canOpenChannel)
        .Bind("zqFlashLeds", imports->zqFlashLeds)
        .Bind("canClose", imports->canClose);
    if (!fault.Empty())
        return fault;
    CanBound.store(imports.release(), std::memory_order_release);
    return {};
}

TUserText BindImportedFlashLibraries(const TLibraryFiles &files) {
    const std::lock_guard lock(Binding);
    auto imports = std::make_unique<TFlashImports>();
    TUserText fault;
    TLibraryBinder(files.Tamo, fault)
        .Bind("register_printf_callback", imports->register_printf_callback)
        .Bind("GetEan", imports->GetEan)
        .Bind("matchIni", imports->matchIni)
        .Bind("SetFilename", imports->SetFilename)
        .Bind("DoProgram", imports->DoProgram)
        .Bind("cleanup_and_reset", imports->cleanup_and_reset);
    TLibraryBinder(files.Orbel, fault)
        .Bind("register_printf_callback_orbel", imports->register_printf_callback_orbel)
        .Bind("GetEanOrbel", imports->GetEanOrbel)
        .Bind("matchIniOrbel", imports->matchIniOrbel)
        .Bind("SetFilenameOrbel", imports->SetFilenameOrbel)
        .Bind("DoProgramOrbel", imports->DoProgramOrbel)
        .Bind("cleanup_and_reset_orbel", imports->cleanup_and_reset_orbel);
    if (!fault.Empty())
        return fault;
    FlashBound.store(imports.release(), std::memory_order_release);
    return {};
}

TUserText BindImportedLibraries(const TLibraryFiles &files) {
    if (TUserText fault = BindImportedCanLibrary(files); !fault.Empty())
        return fault;
    return BindImportedFlashLibraries(files);
}

// Each method forwards to the bound operation of the same name.

void TImportedCanLibrary::canInitializeLibrary() {
    CanImports().canInitializeLibrary();
}
int32_t TImportedCanLibrary::canUnloadLibrary() {
    return CanImports().canUnloadLibrary();
}
int32_t TImportedCanLibrary::canGetNumberOfChannels(int32_t *count) {
    return CanImports().canGetNumberOfChannels(count);
}
int32_t TImportedCanLibrary::canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                               uint32_t bufferSize) {
    return CanImports().canGetChannelData(channel, item, buffer, bufferSize);
}
int32_t TImportedCanLibrary::canOpenChannel(int32_t channel, int32_t flags) {
    return CanImports().canOpenChannel(channel, flags);
}
int32_t TImportedCanLibrary::zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) {
    return CanImports().zqFlashLeds(handle, action, timeMs);
}
int32_t TImportedCanLibrary::canClose(int32_t handle) {
    return CanImports().canClose(handle);
}

int32_t TImportedTamoFlashLibrary::register_printf_callback(TPrintfCallback cb) {
    return FlashImports().register_printf_callback(cb);
}
int32_t TImportedTamoFlashLibrary::GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) {
    return FlashImports().GetEan(card, a, b, c);
}
int32_t TImportedTamoFlashLibrary::matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) {
    return FlashImports().matchIni(path, a, b, c);
}
int32_t TImportedTamoFlashLibrary::SetFilename(const char *name) {
    return FlashImports().SetFilename(name);
}
int32_t TImportedTamoFlashLibrary::DoProgram(int32_t card) {
    return FlashImports().DoProgram(card);
}
int32_t TImportedTamoFlashLibrary::cleanup_and_reset(int32_t card) {
    return FlashImports().cleanup_and_reset(card);
}

int32_t TImportedOrbelFlashLibrary::register_printf_callback_orbel(TPrintfCallback cb) {
    return FlashImports().register_printf_callback_orbel(cb);
}
int32_t TImportedOrbelFlashLibrary::GetEanOrbel(const char *driver, int32_t card, uint32_t *a,
                                                uint32_t *b) {
    return FlashImports().GetEanOrbel(driver, card, a, b);
}
int32_t TImportedOrbelFlashLibrary::matchIniOrbel(const char *path, uint32_t a, uint32_t b) {
    return FlashImports().matchIniOrbel(path, a, b);
}
int32_t TImportedOrbelFlashLibrary::SetFilenameOrbel(const char *name) {
    return FlashImports().SetFilenameOrbel(name);
}
int32_t TImportedOrbelFlashLibrary::DoProgramOrbel(const char *driver, int32_t card) {
    return FlashImports().DoProgramOrbel(driver, card);
}
int32_t TImportedOrbelFlashLibrary::cleanup_and_reset_orbel(const char *driver, int32_t card) {
    return FlashImports().cleanup_and_reset_orbel(driver, card);
}
