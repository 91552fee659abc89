// The start-up and memory references: a Qt 6 Widgets program that shows one
// window of the node window's size and runs its event loop. Empty by default;
// with --japanese-label it shows one line of Japanese text in the font the
// node window draws with (a window that shows Japanese text loads fontconfig
// and a Japanese face, which no empty window pays for); with
// --reference-window it is the reference window of the tick benchmark.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "reference_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--reference-window") == 0) {
        const bench::ReferenceWindow reference("", "minimal_qt");
        return app.exec();
    }
    QWidget window;
    window.setWindowTitle("minimal_qt");
    window.resize(bench::kClientWidth, bench::kClientHeight);
    if (argc > 1 && std::strcmp(argv[1], "--japanese-label") == 0) {
        window.setFont(bench::NodeFont(12));
        auto* label = new QLabel(QString::fromUtf8("PCを擬似的な気象ノードにします"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
