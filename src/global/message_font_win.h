// The system's message font, which its message boxes and the program's question dialog use.
#pragma once

#include "global/gdi_handles_win.h"

// Throws EWinError when the system cannot give or make it.
UniqueFont CreateMessageFont();
