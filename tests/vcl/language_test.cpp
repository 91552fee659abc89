// The standard dialogs speak the language of the locale the program starts
// under. This binary runs under several locales (tests/vcl/CMakeLists.txt);
// the expected texts are those of Debian's Qt translations.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <cstdlib>
#include <map>

#include "forms.h"
#include "vcl/dialogs.h"

namespace {

struct DialogTexts {
    QString title;
    QStringList labels;
    QStringList buttons;
};

// What an operator sees in the file dialog under each locale of the test.
const std::map<std::string, DialogTexts>& Expected() {
    static const std::map<std::string, DialogTexts> texts{
        {"ja_JP.UTF-8",
         {"開く", {"アドレス:", "ファイル名(&N):", "ファイルの種類:"}, {"開く(&O)", "キャンセル"}}},
        {"de_DE.UTF-8",
         {"Öffnen", {"Suchen in:", "Datei&name:", "Dateien des Typs:"}, {"&Öffnen", "Abbrechen"}}},
        // No translation: Qt's own texts.
        {"C.UTF-8", {"Open", {"Look in:", "File &name:", "Files of type:"}, {"&Open", "Cancel"}}},
    };
    return texts;
}

// Opens the real dialog, reads what it shows, and cancels it as the operator would.
DialogTexts ShownTexts() {
    testsupport::App();
    vcl::TOpenDialog::SetExecuteHook(nullptr);
    vcl::TOpenDialog open(nullptr);
    DialogTexts shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        shown.title = dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) shown.labels << label->text();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) shown.buttons << button->text();
        dialog->reject();
    });
    poll.start(10);
    EXPECT_FALSE(open.Execute());
    return shown;
}

TEST(FileDialogLanguage, TitleLabelsAndButtonsAreThoseOfTheLocale) {
    const char* locale = std::getenv("LC_ALL");
    ASSERT_NE(locale, nullptr);
    const auto expected = Expected().find(locale);
    ASSERT_NE(expected, Expected().end()) << "no expected texts for " << locale;

    const DialogTexts shown = ShownTexts();
    EXPECT_EQ(shown.title.toStdString(), expected->second.title.toStdString());
    for (const QString& label : expected->second.labels)
        EXPECT_TRUE(shown.labels.contains(label))
            << label.toStdString() << " not in " << shown.labels.join(" | ").toStdString();
    for (const QString& button : expected->second.buttons)
        EXPECT_TRUE(shown.buttons.contains(button))
            << button.toStdString() << " not in " << shown.buttons.join(" | ").toStdString();
}

}  // namespace
