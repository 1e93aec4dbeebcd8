// Commands travel by id alone: a lower layer that must run one of the main
// window's commands (a click that stops auto-scroll, say) calls runCommand,
// and the shell's command table, installed at start, carries it out.
#pragma once

#include <windows.h>

// The shell's router: true when it knew the command.
using CommandRouter = bool (*)(WORD command);

void installCommandRouter(CommandRouter router);
// False when no router is installed or it did not know the command.
bool runCommand(WORD command);
