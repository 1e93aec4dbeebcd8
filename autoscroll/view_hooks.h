// Auto-scroll's answers to the view's hooks (view/scroll_hooks.h).
#pragma once

// From then on the view tells auto-scroll of its paints and moves.
void installViewHooks();
