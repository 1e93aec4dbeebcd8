// The settings dialog, the About box and Help.
#pragma once

void runSettingsDialog();
void runAboutBox();
void openHelp();
