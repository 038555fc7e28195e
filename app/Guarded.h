// Wraps a handler for a Qt connection: an exception out of it goes to the exception handler, and
// the program carries on.
#pragma once

#include "TExceptionHandler.h"

template <class THandler> auto Guarded(TExceptionHandler &exceptions, THandler handler) {
    return [&exceptions, handler] { exceptions.Run(handler); };
}
