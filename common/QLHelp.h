// Help routines over HTML Help. A missing help file is skipped silently: help must never stop
// the program from starting.
#pragma once
#include <string>

std::string HelpFileName();
void ShowHelp();
void ShowHelpTopic(const char *topic, const char *window = nullptr);
void CloseAllHelp();
