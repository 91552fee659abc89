// Window tests: one application object for the binary, error boxes caught,
// controls driven as an operator drives them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace testsupport {

struct ErrorBox {
    std::string caption;
    std::string text;
};

// The binary's application object (offscreen), made at first use.
vcl::TApplication& App();
// Error boxes shown since the last call, then forgotten.
std::vector<ErrorBox> TakeErrorBoxes();

// Builds a form as the start-up does (construction, description, OnCreate).
template <class T>
std::unique_ptr<T> MakeForm() {
    App();
    T* form = nullptr;
    App().CreateForm(form);
    form->Show();
    App().ProcessMessages();
    return std::unique_ptr<T>(form);
}

// A left click in the middle of the control, as the operator makes it.
void Click(vcl::TControl* control);
// Types the text into an edit or spin edit and leaves it, as the operator does.
void TypeInto(vcl::TControl* control, const std::string& text);
// Picks an item of a radio group by clicking it.
void ClickItem(vcl::TRadioGroup* group, int index);

std::vector<std::string> Lines(vcl::TMemo* memo);

}  // namespace testsupport
