/* A library planted in a firmware package folder under the name of one the program needs. The
 * program must never load it: where it is loaded, its constructor leaves a mark (the file named
 * by VELMORA_PLANTED_MARK) and says so on stderr, and the program then fails for want of the
 * real library's functions. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMark(void) {
    static const char said[] = "velmora planted library: loaded from the package folder\n";
    const char *mark = getenv("VELMORA_PLANTED_MARK");
    if (mark != NULL && *mark != '\0') {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (write(fd, said, strlen(said)) < 0) {
            }
            close(fd);
        }
    }
    if (write(STDERR_FILENO, said, strlen(said)) < 0) {
    }
}
