// Another process's programming run, as far as the run lock goes: takes the lock file given on
// the command line, says "held", and keeps it until it is killed.
#include "TRunLock.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: velmora-run-lock-holder LOCKFILE\n");
        return 2;
    }
    TFileRunLock lock(argv[1]);
    QString why;
    if (lock.TryTake(why) != TRunLock::TResult::Taken) {
        std::fprintf(stderr, "velmora-run-lock-holder: the lock is not free %s\n",
                     why.toLocal8Bit().constData());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
