// Screen and cursor metrics of the routines unit, and the shortening of paths for menus.
#pragma once
#include <string>
#include <string_view>

int ScreenWidth();
int ScreenHeight();
int CursorWidth();
int CursorHeight();

// "&" doubled, then cut in the middle with an ellipsis to fit `width` pixels in the menu font
// (0: the default caption width). Measured off-screen; any length is accepted.
std::string ShortenPath(std::string_view path, int width = 0);
