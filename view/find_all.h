// Find all: the find dialog's text, then the list of every match, filled
// while a thread of its own searches the text on screen.
#pragma once

#include <windows.h>

#include <cstddef>

#include "engine/search.h"

// The command: nothing found ends in the message F3 gives.
void onFindAll();

// The list dialog is told by this message that more matches came or that
// the search ended.
constexpr UINT UM_FINDALLBATCH = WM_APP + 2;

// Starts the search of the text on screen; `listener` gets UM_FINDALLBATCH.
bool startFindAll(const SearchQuery& query, HWND listener);
// Stops a running search and waits for its thread; the text may go after it.
void stopFindAll();

// What the search has found so far, readable on the main thread while it
// runs: the matches before `count` stay as they are.
struct FoundSoFar {
    const TextMatch* matches;
    size_t count;
    bool ended;
};
// Clears the request for a message, so that the thread posts again when it
// finds more; then takes the state.
FoundSoFar takeFoundSoFar();
