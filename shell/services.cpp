// services.cpp -- what the frame step needs of the window system: the tick counter, the title
// and the About box
#include <cstdint>

#include "shell/platform.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

constexpr const char* aboutCaption = "About";

uint32_t readTickCount()
{
    return platformTicks();
}

void setWindowTitle(const char* title)
{
    if (mainWindow)
        platformSetTitle(title);
}

void showAboutBox(const char* text)
{
    platformMessageBox(text, aboutCaption, iconInformation, false, mainWindow);
}
