/*
 * Keeps one action per thread in a thread_local pointer; each guard installs its action and
 * restores the previous one on exit, so guards nest.
 */
#include "PieceTaken.h"

#include <utility>

namespace {
thread_local TPieceTaken *ThisThreadsPieceTaken = nullptr;
} // namespace

TPieceTaken *CurrentPieceTaken() noexcept {
    return ThisThreadsPieceTaken;
}

TPieceTaken *TakePieceTaken() noexcept {
    return std::exchange(ThisThreadsPieceTaken, nullptr);
}

TPieceTakenGuard::TPieceTakenGuard(TPieceTaken &taken) noexcept
    : Was(std::exchange(ThisThreadsPieceTaken, &taken)) {}

TPieceTakenGuard::~TPieceTakenGuard() {
    ThisThreadsPieceTaken = Was;
}
