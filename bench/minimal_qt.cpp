// The start-up and memory references: a Qt 6 Widgets program that shows one
// window of the node window's size and runs its event loop. Empty by default;
// with --japanese-text SIZE... it shows one line of Japanese text in the font
// the node window draws with at each pixel size given (a window that shows
// Japanese text loads fontconfig and a Japanese face at each size, which no
// empty window pays for); with --reference-window it is the reference window
// of the tick benchmark.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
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
    if (argc > 1 && std::strcmp(argv[1], "--japanese-text") == 0) {
        int top = 8;
        for (int i = 2; i < argc; ++i) {
            const int size = std::atoi(argv[i]);
            if (size <= 0 || size > 200) {
                std::fprintf(stderr, "%s: no pixel size: %s\n", argv[0], argv[i]);
                return 2;
            }
            auto* label = new QLabel(QString::fromUtf8("PCを擬似的な気象ノードにします"), &window);
            label->setFont(bench::NodeFont(size));
            label->move(8, top);
            top += size + 8;
        }
    }
    window.show();
    return app.exec();
}
