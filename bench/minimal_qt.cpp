// The start-up and memory reference: a Qt 6 Widgets program that shows one
// empty window of the node window's size and runs its event loop. With
// --japanese-label the window also shows one line of Japanese text in the
// node window's font, which shows what the fonts alone cost.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal_qt");
    window.resize(637, 398);
    if (argc > 1 && std::strcmp(argv[1], "--japanese-label") == 0) {
        QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
        font.setPixelSize(12);
        window.setFont(font);
        auto* label = new QLabel(QString::fromUtf8("PCを擬似的な気象ノードにします"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
