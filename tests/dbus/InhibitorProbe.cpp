// logind's shutdown inhibitor, driven line by line from standard input, so that a test can look
// at logind's list while this process holds the lock, after it has released it, and after it
// has ended: "take N" answers "held" or "not held: why", "release" answers "released", "quit"
// (or the end of input) ends the process without releasing first.
#include "TLogindShutdownInhibitor.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    TLogindShutdownInhibitor inhibitor;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        if (line.rfind("take ", 0) == 0) {
            QString why;
            if (inhibitor.Take(std::stoi(line.substr(5)), why))
                std::printf("held\n");
            else
                std::printf("not held: %s\n", qUtf8Printable(why));
        } else if (line == "release") {
            inhibitor.Release();
            std::printf("released\n");
        } else {
            std::printf("unknown: %s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
