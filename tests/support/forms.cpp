/*
 * Drives the widgets behind vcl controls through QTest, then lets the application's message loop
 * run so handlers fire before a test checks anything. App builds one application object on first
 * call and hooks its error boxes into a function-local list, which TakeErrorBoxes hands over by
 * swapping in an empty vector.
 */
#include "forms.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "indy/IdUDPClient.h"

namespace testsupport {
namespace {
// A function-local static, so the list exists before the hook first fires, whatever the order of
// static initialization.
std::vector<ErrorBox>& Boxes() {
    static std::vector<ErrorBox> boxes;
    return boxes;
}
}  // namespace

vcl::TApplication& App() {
    static int argc = 1;
    static char name[] = "node_test";
    static char* argv[] = {name, nullptr};
    // The lambda runs only on the first call; later calls return the same object, which is never
    // deleted.
    static vcl::TApplication* app = [] {
        auto* a = new vcl::TApplication(argc, argv);
        indy::TIdUDPClient::Register();
        a->SetErrorBoxHook([](const std::string& caption, const std::string& text) {
            Boxes().push_back({caption, text});
        });
        return a;
    }();
    return *app;
}

std::vector<ErrorBox> TakeErrorBoxes() { return std::exchange(Boxes(), {}); }

void Click(vcl::TControl* control) {
    QWidget* w = control->Widget();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    App().ProcessMessages();
}

void TypeInto(vcl::TControl* control, const std::string& text) {
    QWidget* w = control->Widget();
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // When the control's widget is not itself a line edit, as with a spin edit, its first
    // QLineEdit child is used.
    if (edit == nullptr) edit = w->findChild<QLineEdit*>();
    edit->setFocus();
    edit->selectAll();
    // Select-all then Delete empties the field first, so the typed text replaces what was there.
    QTest::keyClick(edit, Qt::Key_Delete);
    // keyClicks takes Latin-1 only; other characters go in as typed text.
    const QString typed = QString::fromStdString(text);
    for (const QChar ch : typed) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(edit, ch.toLatin1());
        else
            edit->insert(QString(ch));
    }
    // Leaving the control, as a click elsewhere does.
    edit->clearFocus();
    App().ProcessMessages();
}

void ClickItem(vcl::TRadioGroup* group, int index) {
    const auto buttons = group->Widget()->findChildren<QAbstractButton*>();
    QAbstractButton* b = buttons.at(index);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    App().ProcessMessages();
}

std::vector<std::string> Lines(vcl::TMemo* memo) {
    std::vector<std::string> lines;
    for (int i = 0; i < memo->Lines().Count(); ++i) lines.push_back(memo->Lines().Strings(i));
    return lines;
}

}  // namespace testsupport
