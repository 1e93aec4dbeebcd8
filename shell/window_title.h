// The main window's title: the program's name and the book's.
#pragma once

#include <string>

// "Zorvaline - <name>", for a name in any script.
void showWindowTitle(const std::wstring& name);
