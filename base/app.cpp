#include "base/app.h"

AppState gApp;

const char kProgramName[] = "Zorvaline";
const char kMessageCaption[] = "Сообщение от Zorvaline";
