// The flash-library host's side of the conversation (FlashHostProtocol.h): makes each call the
// program sends, in the directory it names, and sends each piece of output the libraries print
// while a call is going on, waiting for the program to have taken it before the library goes on.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <string>

// Makes the host's stdout and stderr a pipe of its own, which ServeFlashCalls reads: what the
// libraries write there is shown as their output during a call, never on the program's
// terminal or in its --json. Called before the libraries are loaded.
void TakeStandardOutput();

// Says Hello (with bindFault, empty when the libraries are bound), then serves calls on the
// socket until the program closes it. Returns the host's exit code: 0 when the program closed
// the socket, 3 when it sent something that is no message, 4 when the libraries are not bound.
// Output printed outside a call, or by a second thread while a piece waits, is sent in turn;
// output while no call is going on is dropped, as the program shows none then.
int ServeFlashCalls(int socket, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                    const std::string &bindFault);
