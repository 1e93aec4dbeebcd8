// The About box: the program's name, version and credits.
#pragma once

void runAboutBox();
