// velmora-flash-host: loads the two flash libraries and makes their calls for the program that
// started it (TFlashHost.h), so that a crash or a hang inside one costs a device, not the
// program. Started as: velmora-flash-host SOCKET-FD PARENT-PID.
#include "FlashHostServer.h"
#include "ImportedLibraries.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    char *end = nullptr;
    const long socket = argc == 3 ? std::strtol(argv[1], &end, 10) : -1;
    const bool socketRead = end != nullptr && *end == '\0' && socket >= 0;
    const long parent = argc == 3 ? std::strtol(argv[2], &end, 10) : -1;
    if (!socketRead || *end != '\0' || parent <= 0) {
        std::fprintf(stderr, "velmora-flash-host serves the device libraries of "
                             "velmora-firmware-update and velmora-firmware-cli, which start it; "
                             "it is not run by itself.\n");
        return 2;
    }
    // A helper that a library starts must not keep the conversation open: the program would then
    // not see the host's end by its socket.
    ::fcntl(int(socket), F_SETFD, FD_CLOEXEC);
    // Never outlives the program: the kernel ends it with the program, even inside a call.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(parent))
        return 0;
    // The program decides when a device's write may be cut short: the terminal's Ctrl+C and
    // Ctrl+\, a hang-up and a polite kill are its to handle, not the host's.
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_IGN);

    TakeStandardOutput();
    // Flattened, so that the program shows the sentence in its user's language.
    const std::string fault = BindImportedFlashLibraries().Flattened();
    TImportedTamoFlashLibrary tamo;
    TImportedOrbelFlashLibrary orbel;
    return ServeFlashCalls(int(socket), tamo, orbel, fault);
}
