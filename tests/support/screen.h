// Window tests of what the screen shows: an Xvfb of the binary's own, the
// programs' windows on it through Qt's X11 platform, and the pixels as the X
// server holds them.
#pragma once

#include <QImage>
#include <string>

class QWidget;

namespace testsupport {

// Starts the Xvfb and points Qt at it; call before the application object
// is made. Fails the binary when no server starts.
void StartOwnDisplay();

// The pixels of the widget's area as the X server holds them now, after every
// drawing request made so far has reached it.
QImage ScreenPixels(QWidget* widget);

// The same area after the whole window has been laid out and painted afresh:
// the widget made a pixel wider and back, then everything repainted.
QImage FreshPixels(QWidget* widget);

// Lets the event loop run for the time given, drawing included.
void RunEvents(int milliseconds);

// Maps a window over the whole form window and takes it away again, so that
// the X server asks the form to draw what was under it.
void ExposeWindow(QWidget* window);

// Where two captures of one size differ, as a text for a failure ("" when
// equal).
std::string PixelDifference(const QImage& shown, const QImage& fresh);

}  // namespace testsupport
