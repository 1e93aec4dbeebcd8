// The settings dialog: the auto-scroll mode and the four options.
#pragma once

void runSettingsDialog();
