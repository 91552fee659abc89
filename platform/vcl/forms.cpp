#include "vcl/forms.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "vcl/internal.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {
// The executable as the system started it, else as the command line names it.
std::string ProgramFile(int argc, char** argv) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return exe.string();
    return argc > 0 && argv[0] != nullptr ? argv[0] : "";
}
}  // namespace

void CallGuarded(const std::function<void()>& call) {
    std::string message;
    try {
        call();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (...) {
        // Not one of the class library's: a box without text.
    }
    // Shown outside the handler, so the exception is gone while the box is open.
    try {
        if (Application != nullptr) Application->ShowException(message);
    } catch (...) {
    }
}

// --- TForm ------------------------------------------------------------------

class TForm::Window : public QWidget {
public:
    explicit Window(TForm* form) : form_(form) {}
    void Detach() { form_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override {
        bool accept = true;
        if (form_ != nullptr) form_->HandleClose(accept);
        event->setAccepted(accept);
    }
    // OnPaint follows the form's own surface: shown, exposed, resized. Qt
    // also paints the form under a child that draws itself (a label, a
    // button just clicked), which is no paint of the form.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == windowHandle() &&
            windowHandle()->isExposed())
            Paint();
        return false;
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (isVisible()) Paint();
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (QWindow* window = windowHandle(); window != nullptr && window != watched_) {
            window->installEventFilter(this);
            watched_ = window;
        }
        Paint();
        if (form_ == nullptr || form_->shownOnce_) return;
        form_->shownOnce_ = true;
        if (!form_->centerOnDesktop_) return;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The designed outer size stands for the frame, which is not known yet.
            const QRect desk = screen->availableGeometry();
            move(desk.x() + (desk.width() - form_->width_) / 2,
                 desk.y() + (desk.height() - form_->height_) / 2);
        }
    }

private:
    void Paint() {
        if (form_ != nullptr) form_->HandlePaint();
    }
    TForm* form_;
    QPointer<QWindow> watched_;  // a window made again is watched again
};

TForm::TForm(TComponent* owner, std::string_view description)
    : TWinControl(owner, nullptr), description_(description) {
    visible_ = false;
    parentFont_ = false;
    AttachWidget(new Window(this));
}

TForm::Window* TForm::FormWindow() const { return static_cast<Window*>(widget_); }

TForm::~TForm() {
    if (widget_ != nullptr) FormWindow()->Detach();
    if (Application != nullptr && Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    widget_->setWindowTitle(Q(caption));
}

void TForm::ApplyBounds() {
    // Width and Height are the outer size of a Windows frame.
    widget_->resize(std::max(width_ - 16, 0), std::max(height_ - 39, 0));
    widget_->move(left_, top_);
}

void TForm::DoCreate() {
    if (TNotifyEvent event = OnCreate) CallGuarded([&] { event(this); });
}

void TForm::Show() {
    SetVisible(true);
    widget_->activateWindow();
}

void TForm::Close() { widget_->close(); }

void TForm::HandleClose(bool& accept) {
    TCloseAction action = TCloseAction::caHide;
    if (TCloseEvent event = OnClose) {
        bool done = false;
        CallGuarded([&] {
            event(this, action);
            done = true;
        });
        if (!done) action = TCloseAction::caNone;  // a failed OnClose keeps the window
    }
    accept = action != TCloseAction::caNone;
    if (!accept) return;
    if (Application != nullptr && Application->MainForm() == this) {
        if (Application->running_) QCoreApplication::exit(0);
    } else if (action == TCloseAction::caMinimize) {
        accept = false;
        widget_->showMinimized();
        return;
    }
    visible_ = false;
}

void TForm::HandlePaint() {
    if (TNotifyEvent event = OnPaint) CallGuarded([&] { event(this); });
}

bool TForm::SetProperty(const std::string& name, const TPropValue& value) {
    if (name == "Caption") {
        SetCaption(value.AsString());
        return true;
    }
    if (name == "Position") {
        centerOnDesktop_ =
            OneOf(value, {"poDesigned", "poDesktopCenter", "poScreenCenter"}) != "poDesigned";
        return true;
    }
    if (name == "BorderIcons") {
        if (value.kind != TPropValue::Kind::Set) throw EReadError("design value is not a set");
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        for (const std::string& icon : value.items) {
            if (icon == "biSystemMenu")
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            else if (icon == "biMinimize")
                flags |= Qt::WindowMinimizeButtonHint;
            else if (icon == "biMaximize")
                flags |= Qt::WindowMaximizeButtonHint;
            else if (icon != "biHelp")
                throw EReadError("border icon " + icon + " is not supported");
        }
        widget_->setWindowFlags(flags);
        return true;
    }
    // Design-time facts of Windows that change nothing here.
    if (name == "OldCreateOrder") {
        value.AsBool();
        return true;
    }
    if (name == "PixelsPerInch" || name == "TextHeight") {
        value.AsInt();
        return true;
    }
    return TWinControl::SetProperty(name, value);
}

bool TForm::SetEvent(const std::string& name, const std::string& handlerName,
                     const TMethodTable& methods) {
    if (name == "OnClose") {
        const TCloseEvent* handler = methods.FindClose(handlerName);
        if (handler == nullptr) return false;
        OnClose = *handler;
        return true;
    }
    if (name == "OnCreate") return BindNotify(OnCreate, handlerName, methods);
    if (name == "OnPaint") return BindNotify(OnPaint, handlerName, methods);
    return TWinControl::SetEvent(name, handlerName, methods);
}

void TForm::ThrowMissing(const std::string& name) {
    throw EComponentError("the window has no control " + name + " of the expected class");
}

// --- TApplication -----------------------------------------------------------

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), qt_(std::make_unique<QApplication>(argc, argv)) {
    Application = this;
    // Only the main form's closing ends the message loop.
    qt_->setQuitOnLastWindowClosed(false);
    // QApplication has set the process locale from the environment by now.
    ReadFormatSettingsFromLocale();
    Title = TitleFromFileName(ProgramFile(argc, argv));
    // The standard dialogs' own texts in the operator's language; a locale
    // without a translation keeps Qt's English ones.
    auto* translator = new QTranslator(qt_.get());
    if (translator->load(QLocale::system(), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qt_->installTranslator(translator);
    else
        delete translator;
}

TApplication::~TApplication() {
    // The forms and their widgets must go while Qt is still there.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (Application == this) Application = nullptr;
    qt_.reset();
}

std::string TApplication::TitleFromFileName(const std::string& path) {
    std::string title = path.substr(path.find_last_of('/') + 1);
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}

void TApplication::SetIcon(std::string_view bmp) {
    QByteArray bytes = QByteArray::fromRawData(bmp.data(), static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&bytes);
    // Named, not detected: detecting loads every image-format plugin.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    qt_->setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
}

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    mainForm_->Show();
    running_ = true;
    qt_->exec();
    running_ = false;
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

std::string TApplication::ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

void TApplication::ShowException(const std::string& message) {
    const std::string text = ErrorBoxText(message);
    if (errorBoxHook_) {
        errorBoxHook_(Title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Q(Title), Q(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace vcl
