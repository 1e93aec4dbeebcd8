// Help: the help file beside the exe, opened by the system's viewer.
#pragma once

void openHelp();
