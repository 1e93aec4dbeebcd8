#include "shell/modal_turn.h"

namespace {

// Main thread only: every dialog and its modal loop run there.
bool gTurnTaken = false;

} // namespace

ModalTurn::ModalTurn() : granted_(!gTurnTaken)
{
    gTurnTaken = true;
}

ModalTurn::~ModalTurn()
{
    if (granted_)
        gTurnTaken = false;
}
