/*
 * Defines the application record, zeroed at start, and the caption texts.
 */
#include "base/app.h"

AppState gApp;

const char kProgramName[] = "Zorvaline";
const char kMessageCaption[] = "Сообщение от Zorvaline";
const wchar_t kMessageCaptionW[] = L"Сообщение от Zorvaline";
