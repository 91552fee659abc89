/*
 * Runs the open-file dialog through a test hook shared by every dialog or, when none is set,
 * through a non-native Qt file dialog. The hook works on a copy of FileName, which is written back
 * only when it confirms. The Qt dialog preselects FileName and stores the absolute path of the
 * first selected file.
 */
#include "vcl/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "vcl/internal.h"

namespace vcl {
namespace {

TOpenDialog::ExecuteHook& DialogHook() {
    static TOpenDialog::ExecuteHook hook;
    return hook;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

void TOpenDialog::SetExecuteHook(ExecuteHook hook) { DialogHook() = std::move(hook); }

bool TOpenDialog::Execute() {
    if (DialogHook()) {
        std::string name = fileName_;
        // A refusing hook leaves FileName as it was, even if it changed the copy.
        if (!DialogHook()(name)) return false;
        fileName_ = name;
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!fileName_.empty()) dialog.selectFile(Q(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName_ = S(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
    return true;
}

bool TOpenDialog::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "FileName") {
        fileName_ = value.AsString();
        return true;
    }
    return TComponent::SetProperty(name, value);
}

}  // namespace vcl
