#include "base/app.h"

AppState gApp;

const wchar_t kProgramName[] = L"Zorvaline";
const wchar_t kMessageCaption[] = L"Сообщение от Zorvaline";
