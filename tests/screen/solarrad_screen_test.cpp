#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QScrollBar>
#include <QWheelEvent>
#include <string>

#include "log_screen.h"
#include "solarrad/Unit1.h"

namespace screen {

INSTANTIATE_TYPED_TEST_SUITE_P(SolarRad, LogOnScreen, testing::Types<solarrad::TForm1>);

using InkOnScreen = LogOnScreen<solarrad::TForm1>;

// A larger size of the log's face, whose accents reach two pixels above their
// line and cedillas three below: lines coming in at the bottom and going out
// at the top, and the operator's wheel moving the view both ways, a line at a
// time.
TEST_F(InkOnScreen, InkReachingOutOfItsLinesBothWays) {
    auto* memo = static_cast<QAbstractScrollArea*>(Memo());
    QFont face = memo->font();
    face.setPixelSize(20);
    memo->setFont(face);
    // The view a pixel short of eight lines: the line under it begins a row
    // past its end and its accents reach into it; a move of a line brings
    // that line in or pushes the one above it out at that edge.
    const int line = QFontMetrics(face).lineSpacing();
    memo->resize(memo->width(), memo->height() + 8 * line - 1 - memo->viewport()->height());
    testsupport::RunEvents(50);
    vcl::TStrings& lines = form->Memo1->Lines();
    // Each short of the width: the view moves by whole lines.
    const std::string texts[] = {"14,9 Ç", "ÀÉÔ ÕŬŮ", "j,(Ą)", "1,0", "Ç,ÕŮ"};
    for (int i = 0; i < 24; ++i) {
        lines.Add(texts[i % std::size(texts)] + " " + std::to_string(i));
        while (lines.Count() > 15) lines.Delete(0);
        ExpectLogAsPaintedAfresh("line " + std::to_string(i));
    }
    // A third of a notch moves the view by a line.
    const auto wheel = [memo](int thirds) {
        const QPointF at(memo->viewport()->width() / 2.0, memo->viewport()->height() / 2.0);
        QWheelEvent event(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 40 * thirds),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &event);
    };
    QScrollBar* bar = memo->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3);
    for (const int thirds : {1, -1}) {
        const int end = thirds > 0 ? bar->minimum() : bar->maximum();
        while (bar->value() != end) {
            const int before = bar->value();
            wheel(thirds);
            ASSERT_EQ(bar->value(), before - thirds) << "the wheel did not move the view a line";
            ExpectLogAsPaintedAfresh("the view at line " + std::to_string(bar->value()));
        }
    }
    wheel(3);
    ExpectLogAsPaintedAfresh("the view moved three lines up");
    wheel(-3);
    ExpectLogAsPaintedAfresh("the view moved three lines down");
}

}  // namespace screen
