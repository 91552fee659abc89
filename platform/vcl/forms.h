// Forms built from their descriptions, and the application object with its
// message loop and error box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/sysutils.h"

class QApplication;

namespace vcl {

// A control that the code expects is missing or of another class.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

class TForm : public TWinControl {
public:
    // `description` is the form description text; it is read by Build().
    TForm(TComponent* owner, std::string_view description);
    ~TForm() override;

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TNotifyEvent OnPaint;

    // Creates the controls of the description, sets their design values and
    // binds their events to Methods; raises EReadError for anything unknown.
    void Build();
    // Runs OnCreate; an exception there is shown in the error box.
    void DoCreate();
    // Form classes look up their controls here, after Build (see Control<T>).
    virtual void BindControls() {}

    void Show();
    void Close();  // as the close box: OnClose, then the window closes
    // The description's design values of the form itself.
    int DesignLeft() const { return left_; }
    int DesignTop() const { return top_; }

    // The control of that name and class; EComponentError when there is none.
    template <class T>
    T* Control(const std::string& name) const {
        T* found = dynamic_cast<T*>(FindComponent(name));
        if (found == nullptr) ThrowMissing(name);
        return found;
    }

    bool SetProperty(const std::string& name, const TPropValue& value) override;
    bool SetEvent(const std::string& name, const std::string& handlerName,
                  const TMethodTable& methods) override;

    // Called by the window on close and paint.
    void HandleClose(bool& accept);
    void HandlePaint();

protected:
    // The handlers that the description may bind, filled by each form class
    // in its constructor.
    TMethodTable Methods;
    void ApplyBounds() override;

private:
    class Window;
    Window* FormWindow() const;
    [[noreturn]] static void ThrowMissing(const std::string& name);
    std::string description_;
    std::string caption_;
    bool centerOnDesktop_ = false;
    bool shownOnce_ = false;
};

// Makes a component of a registered class for the form reader.
using TComponentFactory = std::function<TComponent*(TComponent* owner, TWinControl* parent)>;
void RegisterComponentClass(const std::string& className, TComponentFactory factory);

class TApplication : public TComponent {
public:
    // Creates the Qt application; argc and argv must outlive it.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The program file's name without its folder, cut at its first full stop,
    // every character after the first in lower case.
    std::string Title;

    // The icon as a Windows bitmap: its 24-bit pixels as they stand, read by
    // Qt's own reader with no image library to load.
    void SetIcon(std::string_view bmp);

    // Allocates T, stores it in `reference`, builds it and runs its OnCreate;
    // the first form made is the main form. On failure `reference` is reset
    // and the exception goes on to the caller.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        try {
            reference->Build();
            reference->BindControls();
        } catch (...) {
            delete reference;
            reference = nullptr;
            throw;
        }
        if (mainForm_ == nullptr) mainForm_ = reference;
        reference->DoCreate();
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches messages until it is closed.
    void Run();
    // Lets pending events and due timers run (tests).
    void ProcessMessages();

    // The error box: the message with a full stop added when its last
    // character sorts after ".", the title as caption, a stop icon, modal.
    void ShowException(const std::string& message);
    static std::string ErrorBoxText(const std::string& message);
    // The title that a program file of this path gets.
    static std::string TitleFromFileName(const std::string& path);

    // Tests see the error box here instead of on the screen.
    using ErrorBoxHook = std::function<void(const std::string& caption, const std::string& text)>;
    void SetErrorBoxHook(ErrorBoxHook hook) { errorBoxHook_ = std::move(hook); }

private:
    friend class TForm;  // a form that goes away stops being the main form
    std::unique_ptr<QApplication> qt_;
    TForm* mainForm_ = nullptr;
    bool running_ = false;  // inside Run's message loop
    ErrorBoxHook errorBoxHook_;
};

extern TApplication* Application;

// Runs `call` where Qt calls into the program: every exception ends in the
// application object's error box (one that is no class-library exception with
// an empty text), never in Qt's event loop.
void CallGuarded(const std::function<void()>& call);

}  // namespace vcl
