#pragma once
// The standard message box.

#include "system.h"

// Shows Msg in a modal box on the centre of the screen, with no icon and one
// "OK" button, captioned with the application's title. Returns once the user
// has dismissed it; the program's windows take no input meanwhile.
void ShowMessage(const AnsiString& Msg);
