/*
 * Runs a private Xvfb as a child process and learns its display number through a pipe handed over
 * with -displayfd. It then points DISPLAY and Qt's xcb platform at that server, and an exit
 * handler stops the server and reaps it. The capture helpers run the Qt event loop for fixed times
 * so that pending expose and paint work reaches the server before a window area is grabbed.
 * FreshPixels forces a fresh layout with a one-pixel resize, and PixelDifference reports
 * mismatching pixels for failure messages.
 */
#include "screen.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

// Holds the pid of the running Xvfb, or -1 when there is none. StartOwnDisplay returns early while
// it is set, so the exit handler is registered once.
pid_t server = -1;

void EndServer() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
}

// The display number the server writes once it listens, or "" when it ended.
std::string StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t child = fork();
    // In the child, the read end is closed and the write end's number is passed to Xvfb, which
    // writes the display number there. When exec fails, _exit(127) ends the child with no output,
    // so the parent reads nothing.
    if (child == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the tests
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", "-dpi", "96", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (child > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        // The ended child is reaped here so it does not linger as a zombie between attempts.
        if (child > 0) waitpid(child, nullptr, 0);
        return "";
    }
    server = child;
    return number;
}

}  // namespace

void StartOwnDisplay() {
    if (server > 0) return;
    // Servers started at once elsewhere may take the same number and end
    // ours at start: such a start is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string number = StartServer();
        if (!number.empty()) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            std::atexit(EndServer);
            return;
        }
    }
    std::fprintf(stderr, "Xvfb did not start; no test of the screen can run\n");
    std::exit(1);
}

void RunEvents(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    } while (clock.elapsed() < milliseconds);
}

QImage ScreenPixels(QWidget* widget) {
    // What the server sent so far (an expose, a map) is handled first, and
    // the paints it asks for go out.
    QGuiApplication::sync();
    RunEvents(60);
    QWidget* window = widget->window();
    // grabWindow takes coordinates relative to the top-level window, so the widget's offset inside
    // it is found first.
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage FreshPixels(QWidget* widget) {
    const QSize size = widget->size();
    // The one-pixel change and the resize back force a new layout pass before the repaint.
    widget->resize(size.width() + 1, size.height());
    RunEvents(20);
    widget->resize(size);
    widget->window()->repaint();
    return ScreenPixels(widget);
}

void ExposeWindow(QWidget* window) {
    // The cover bypasses the window manager, so it lands exactly on the form's geometry. It is
    // destroyed when the function returns.
    QWidget cover(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setGeometry(window->geometry());
    cover.show();
    RunEvents(150);
    cover.hide();
    RunEvents(150);
}

std::string PixelDifference(const QImage& shown, const QImage& fresh) {
    if (shown.size() != fresh.size()) return "the captures differ in size";
    int count = 0;
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                ++count;
                // The box starts null, and uniting each differing pixel grows it. For example,
                // differences at (3,5) and (7,2) give x 3..7, y 2..5.
                box |= QRect(x, y, 1, 1);
            }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, within x " + std::to_string(box.left()) + ".." +
           std::to_string(box.right()) + ", y " + std::to_string(box.top()) + ".." +
           std::to_string(box.bottom());
}

}  // namespace testsupport
