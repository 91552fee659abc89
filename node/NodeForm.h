// The node window that every program shares: start and stop, the send
// interval, the send cycle's frame, the CCM broadcast, the log and the value
// file. Each program's TForm1 derives from it through the decimal or the
// integer machinery, which make the value of a tick.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "indy/IdUDPClient.h"
#include "node/CcmMessage.h"
#include "node/ValueFile.h"
#include "vcl/cspin.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace node {

inline constexpr int kLogLines = 15;

class TNodeForm : public vcl::TForm {
public:
    TNodeForm(vcl::TComponent* owner, std::string_view description);
    ~TNodeForm() override;

    // Controls of every node window.
    vcl::TMemo* Memo1 = nullptr;
    vcl::TButton* ButtonStart = nullptr;
    vcl::TButton* ButtonStop = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TEdit* EditCCM1 = nullptr;
    vcl::TCSpinEdit* CSpinRm1 = nullptr;
    vcl::TCSpinEdit* CSpinRe1 = nullptr;
    vcl::TCSpinEdit* CSpinOr1 = nullptr;
    vcl::TCSpinEdit* CSpinPr1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TRadioButton* RadioFix = nullptr;
    vcl::TRadioButton* RadioSin = nullptr;
    vcl::TRadioButton* RadioRnd = nullptr;
    vcl::TRadioButton* RadioFile = nullptr;
    vcl::TLabel* LabelNow = nullptr;
    vcl::TEdit* EditFile = nullptr;
    vcl::TCheckBox* CheckLoop = nullptr;
    vcl::TButton* BtnOpenFile = nullptr;
    vcl::TCSpinEdit* CSpinCycle = nullptr;
    vcl::TButton* BtnCycleReset = nullptr;
    vcl::TCheckBox* CheckShake = nullptr;
    indy::TIdUDPClient* IdUDPClient1 = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TEdit* EditIP = nullptr;
    vcl::TRadioGroup* RadioGroup1 = nullptr;

    // Run state.
    std::int32_t CycleCount = 0;
    std::unique_ptr<TValueFile> ValueFile;  // none while null
    std::string BaseCaption;

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, vcl::TCloseAction& Action);
    virtual void ButtonStartClick(TObject* Sender);
    void ButtonStopClick(TObject* Sender);
    virtual void RadioClick(TObject* Sender) = 0;
    void RadioGroup1Click(TObject* Sender);
    void BtnCycleResetClick(TObject* Sender);
    void BtnOpenFileClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);

    void AddLog(const std::string& line);

    void BindControls() override;

protected:
    using Controls = std::initializer_list<vcl::TControl*>;

    // Steps 2 to 4 of a tick: the value of the selected mode as the text that
    // is logged, shown and sent. False when the file mode ended the tick.
    virtual bool MakeValueText(TObject* Sender, std::string& text) = 0;
    // After the broadcast, failed or not.
    virtual void AfterSend() {}

    // The cycle length as a divisor: a length of 0 typed into the spin edit
    // counts as 1 until it is corrected.
    std::int32_t CycleLength();
    // The file-mode step: one line of the value file, or false after logging
    // why and stopping.
    bool ReadValueLine(TObject* Sender, std::string& line);
    // The tail that every RadioClick shares: the stop when file mode is chosen
    // while sending, the cycle reset and the closing of the value file.
    void FinishRadioClick(TObject* Sender);
    void CloseValueFile() { ValueFile.reset(); }
    // The start and stop buttons and the CCM fields, locked while sending;
    // the mode buttons stay usable in both states.
    void SetSendingControls(bool sending);
    CcmFields ReadCcmFields();
    void TrimLog();
};

}  // namespace node
