// The console of the program that started setup.exe, when there is one (cmd, PowerShell): what the
// box of /? and a refusal of the command line say is printed there too, so that a person typing
// the command reads it where they typed it.
#pragma once

#include <string>

// Prints `text` ("\n" between lines) on the console the program was started from, after a line
// break (cmd and PowerShell have already shown their prompt: they do not wait for a windowed
// program). Nothing when there is no such console; a failure to print is no failure of the program.
void PrintOnParentConsole(const std::string& text);
