#pragma once

#include <string>

#include "app/qt/window_options.h"

namespace bootlens {

class MainWindow;

// Does what the options ask of a started window (click a partition button, switch page),
// renders the window into a PNG file and returns "" or the one-line reason it failed.
std::string SaveScreenshot(MainWindow& window, const WindowOptions& options);

}  // namespace bootlens
