// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPixmap>
#include <QWidget>

#include <string>

#include "app/qt/window_options.h"

namespace bootlens {

class MainWindow;

// The window as it was last painted (on the offscreen platform its backing store, else
// painted again with QWidget::grab).
QPixmap PaintedPicture(QWidget& window);

// Does what the options ask of a started window (click a partition button, switch page),
// renders the window into a picture file and returns "" or the one-line reason it failed.
std::string SaveScreenshot(MainWindow& window, const WindowOptions& options);

// The picture format a screenshot file is written in, from its suffix: "bmp", "ppm", "pgm" and
// "xpm", which Qt writes without a plug-in; "png" for any other name.
const char* ScreenshotFormat(const std::string& file);

}  // namespace bootlens
