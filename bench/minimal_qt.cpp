// The start-up and memory reference: a Qt 6 Widgets program that shows one
// empty window of the node window's size and runs its event loop. With
// --japanese-label the window also shows one line of Japanese text in the
// font the node window draws with: a window that shows Japanese text loads
// fontconfig and a Japanese face, which no empty window pays for.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "reference_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
