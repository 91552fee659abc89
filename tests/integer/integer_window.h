// A fixture for the integer node windows: bounds typed into the spin edits,
// value files, the expected integer datagram.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "node_window.h"

namespace testsupport {

inline constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

template <class TForm>
class IntegerWindowTest : public NodeWindowTest<TForm> {
protected:
    using NodeWindowTest<TForm>::form;

    // Types the bounds, then picks the mode (which sets the counter back).
    void Choose(vcl::TRadioButton* mode, const std::string& min, const std::string& max) {
        form->CSpinMin->SetText(min);
        form->CSpinMax->SetText(max);
        if (mode->Checked())
            form->RadioClick(mode);
        else
            Click(mode);
    }

    void PlayFile(const std::string& bytes, bool loop = false) {
        Click(form->RadioFile);
        form->EditFile->SetText(this->WriteFile(bytes));
        form->CheckLoop->SetChecked(loop);
    }

    static std::string Datagram(const std::string& type, const std::string& value) {
        return "<?xml version=\"1.0\"?><UECS ver=\"1.00-E10\"><DATA type=\"" + type +
               "\" room=\"1\" region=\"1\" order=\"1\" priority=\"29\">" + value +
               "</DATA><IP>192.168.1.1</IP></UECS>";
    }
};

}  // namespace testsupport
