// The like-for-like reference of a whole tick: a minimal Qt window doing what
// an operator sees of one, in the node window's sizes, places and fonts. It
// appends one time-and-value line to a 15-line log, sets the current-value
// label, formats the message with snprintf and sends it with sendto; the
// event loop then updates the screen. Plain Qt, nothing of the node's.
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <string>

#include "reference.h"

namespace bench {

// What the node window's controls resolve "ＭＳ Ｐゴシック" to when the face
// is not installed, so that both draw with the same font.
inline QFont NodeFont(int pixelSize) {
    QStringList families;
    const QString designed = QString::fromUtf8("ＭＳ Ｐゴシック");
    if (QFontDatabase::hasFamily(designed)) families << designed;
    families << "IPAPGothic"
             << "IPAGothic"
             << "Noto Sans CJK JP"
             << "sans-serif";
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// The node window's client area (its designed outer size less a Windows
// frame), the log and the current-value label where it places them.
inline constexpr int kClientWidth = 637 - 16, kClientHeight = 398 - 39;

class ReferenceWindow {
public:
    explicit ReferenceWindow(std::string ip, const char* title = "reference") : ip_(std::move(ip)) {
        window_.setWindowTitle(title);
        window_.resize(kClientWidth, kClientHeight);
        window_.setFont(NodeFont(12));
        auto* caption = new QLabel(QString::fromUtf8("PCを擬似的な気象ノードにします"), &window_);
        caption->move(8, 8);
        log_ = new QPlainTextEdit(&window_);
        log_->setGeometry(368, 160, 249, 193);
        log_->setReadOnly(true);
        log_->setMaximumBlockCount(15);  // also leaves the undo history off
        log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        label_ = new QLabel(&window_);
        label_->setFont(NodeFont(16));
        label_->setGeometry(456, 112, 60, 16);
        window_.show();
        QCoreApplication::processEvents();
    }

    // The value texts that the node's jitter makes of 15.0, in turn.
    bool Tick() {
        static const char* const kValues[] = {"14.9", "15.0", "15.1"};
        const char* value = kValues[next_++ % 3];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char line[64];
        const std::size_t length = std::strftime(line, sizeof line, "%H:%M:%S\t", &local);
        log_->appendPlainText(QString::fromLatin1(line, static_cast<qsizetype>(length)) +
                              QLatin1String(value));
        label_->setText(QLatin1String(value));
        char message[1024];
        const int n = FormatMessage(message, sizeof message, value, ip_.c_str());
        return socket_.Send(message, static_cast<std::size_t>(n));
    }

    void Paint() { QCoreApplication::processEvents(); }

    QPlainTextEdit* Log() const { return log_; }
    QLabel* Label() const { return label_; }

private:
    std::string ip_;
    BroadcastSocket socket_;
    QWidget window_;
    QPlainTextEdit* log_;
    QLabel* label_;
    unsigned next_ = 0;
};

}  // namespace bench
