// The Find dialog: asks for the text to search for and whether case counts.
#pragma once

// True when the reader pressed Find with a text that has more than blanks;
// gFind then holds the text and the match-case choice.
bool runFindDialog();
