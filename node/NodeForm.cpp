/*
 * Runs the window that every node program shares. The constructor registers the handlers by name,
 * and BindControls then looks up each control by name. FormCreate sets the interval, caption,
 * control states and mode controls. Each timer tick advances CycleCount, asks the derived window's
 * MakeValueText for the text, then logs it, shows it, broadcasts it as a CCM message, calls
 * AfterSend and trims the log. ReadValueLine opens the value file lazily; start, stop, a mode
 * change and a file choice all close it, so the next file read begins at the first line.
 */
#include "node/NodeForm.h"

#include "node/LocalAddress.h"
#include "vcl/sysutils.h"

namespace node {

TNodeForm::TNodeForm(vcl::TComponent* owner, std::string_view description)
    : vcl::TForm(owner, description) {
    // Each handler is registered under its own name, and ButtonStartClick and RadioClick are
    // virtual, so the call reaches the derived window's override.
    Methods.Add("FormCreate", [this](TObject* s) { FormCreate(s); });
    Methods.Add("FormClose", [this](TObject* s, vcl::TCloseAction& a) { FormClose(s, a); });
    Methods.Add("ButtonStartClick", [this](TObject* s) { ButtonStartClick(s); });
    Methods.Add("ButtonStopClick", [this](TObject* s) { ButtonStopClick(s); });
    Methods.Add("RadioClick", [this](TObject* s) { RadioClick(s); });
    Methods.Add("RadioGroup1Click", [this](TObject* s) { RadioGroup1Click(s); });
    Methods.Add("BtnCycleResetClick", [this](TObject* s) { BtnCycleResetClick(s); });
    Methods.Add("BtnOpenFileClick", [this](TObject* s) { BtnOpenFileClick(s); });
    Methods.Add("Timer1Timer", [this](TObject* s) { Timer1Timer(s); });
}

TNodeForm::~TNodeForm() = default;

// A derived window's BindControls calls this first and then adds its own controls.
void TNodeForm::BindControls() {
    Memo1 = Control<vcl::TMemo>("Memo1");
    ButtonStart = Control<vcl::TButton>("ButtonStart");
    ButtonStop = Control<vcl::TButton>("ButtonStop");
    GroupBox1 = Control<vcl::TGroupBox>("GroupBox1");
    EditCCM1 = Control<vcl::TEdit>("EditCCM1");
    CSpinRm1 = Control<vcl::TCSpinEdit>("CSpinRm1");
    CSpinRe1 = Control<vcl::TCSpinEdit>("CSpinRe1");
    CSpinOr1 = Control<vcl::TCSpinEdit>("CSpinOr1");
    CSpinPr1 = Control<vcl::TCSpinEdit>("CSpinPr1");
    Timer1 = Control<vcl::TTimer>("Timer1");
    RadioFix = Control<vcl::TRadioButton>("RadioFix");
    RadioSin = Control<vcl::TRadioButton>("RadioSin");
    RadioRnd = Control<vcl::TRadioButton>("RadioRnd");
    RadioFile = Control<vcl::TRadioButton>("RadioFile");
    LabelNow = Control<vcl::TLabel>("LabelNow");
    EditFile = Control<vcl::TEdit>("EditFile");
    CheckLoop = Control<vcl::TCheckBox>("CheckLoop");
    BtnOpenFile = Control<vcl::TButton>("BtnOpenFile");
    CSpinCycle = Control<vcl::TCSpinEdit>("CSpinCycle");
    BtnCycleReset = Control<vcl::TButton>("BtnCycleReset");
    CheckShake = Control<vcl::TCheckBox>("CheckShake");
    IdUDPClient1 = Control<indy::TIdUDPClient>("IdUDPClient1");
    OpenDialog1 = Control<vcl::TOpenDialog>("OpenDialog1");
    EditIP = Control<vcl::TEdit>("EditIP");
    RadioGroup1 = Control<vcl::TRadioGroup>("RadioGroup1");
}

// Lines only accumulate here; TrimLog at the end of each tick cuts the memo back to kLogLines.
void TNodeForm::AddLog(const std::string& line) { Memo1->Lines().Add(line); }

void TNodeForm::FormClose(TObject*, vcl::TCloseAction&) { AddLog("終了します"); }

void TNodeForm::SetSendingControls(bool sending) {
    ButtonStart->SetEnabled(!sending);
    ButtonStop->SetEnabled(sending);
    for (vcl::TControl* c : Controls{EditCCM1, CSpinRm1, CSpinRe1, CSpinOr1, CSpinPr1})
        c->SetEnabled(!sending);
}

// The interval comes from the radio group before anything can start. BaseCaption is taken before
// any status suffix is added, so start and stop each append to the original caption instead of
// stacking suffixes. RadioClick runs last to set up the mode controls.
void TNodeForm::FormCreate(TObject* Sender) {
    EditIP->SetText(GetLocalAddress());
    RadioGroup1Click(Sender);
    BaseCaption = Caption();
    SetSendingControls(false);
    LabelNow->SetCaption("停止");
    RadioClick(Sender);
}

void TNodeForm::ButtonStartClick(TObject*) {
    SetSendingControls(true);
    Timer1->SetEnabled(true);
    AddLog("送信開始");
    // Closing the file makes file mode read again from the first line after each start.
    CloseValueFile();
    LabelNow->SetCaption("開始");
    SetCaption(BaseCaption + "  動作中");
}

void TNodeForm::ButtonStopClick(TObject*) {
    SetSendingControls(false);
    Timer1->SetEnabled(false);
    CloseValueFile();
    AddLog("送信停止");
    LabelNow->SetCaption("停止");
    SetCaption(BaseCaption + "  停止中");
}

void TNodeForm::FinishRadioClick(TObject* Sender) {
    // Choosing file mode while sending with no file open stops the sending; in every case the
    // cycle restarts at 0 and the file is closed.
    if (RadioFile->Checked() && !ValueFile && Timer1->Enabled()) ButtonStopClick(Sender);
    CycleCount = 0;
    CloseValueFile();
}

void TNodeForm::RadioGroup1Click(TObject*) {
    switch (RadioGroup1->ItemIndex()) {
        // Items 0, 1 and 2 give 1, 10 and 60 seconds; any other index, such as -1 with nothing
        // selected, leaves the interval unchanged.
        case 0: Timer1->SetInterval(1000); break;
        case 1: Timer1->SetInterval(10000); break;
        case 2: Timer1->SetInterval(60000); break;
        default: break;
    }
}

void TNodeForm::BtnCycleResetClick(TObject*) { CycleCount = 0; }

void TNodeForm::BtnOpenFileClick(TObject*) {
    // A cancelled dialog keeps both the open file and the path.
    if (!OpenDialog1->Execute()) return;
    // Closing the file makes the next tick open the newly chosen path.
    CloseValueFile();
    EditFile->SetText(OpenDialog1->FileName());
}

std::int32_t TNodeForm::CycleLength() {
    const std::int32_t length = CSpinCycle->Value();
    // A length of 0 counts as 1, so the counter modulo 1 stays at 0; other values pass through
    // unchanged.
    return length == 0 ? 1 : length;
}

bool TNodeForm::ReadValueLine(TObject* Sender, std::string& line) {
    // The file is opened lazily from the current path and stays open across ticks, so each tick
    // reads the next line.
    if (!ValueFile) ValueFile = TValueFile::Open(EditFile->Text());
    if (!ValueFile) {
        AddLog("ファイルが開けません");
        ButtonStopClick(Sender);
        return false;
    }
    // When the end is reached, a checked loop box rewinds the file and reads again from the first
    // line.
    if (ValueFile->ReadLine(line)) return true;
    if (CheckLoop->Checked()) {
        ValueFile->Rewind();
        // A file with nothing to read even from its start ends as if unlooped.
        if (ValueFile->ReadLine(line)) return true;
    }
    // Reached at the end without looping, or with an empty file even when looping; the tick logs
    // why and stops the sending.
    AddLog("ファイル終了");
    ButtonStopClick(Sender);
    return false;
}

CcmFields TNodeForm::ReadCcmFields() {
    CcmFields f;
    f.type = EditCCM1->Text();
    f.room = CSpinRm1->Value();
    f.region = CSpinRe1->Value();
    f.order = CSpinOr1->Value();
    f.priority = CSpinPr1->Value();
    f.ip = EditIP->Text();
    return f;
}

void TNodeForm::TrimLog() {
    // The oldest lines are deleted from the top until kLogLines remain.
    vcl::TStrings& lines = Memo1->Lines();
    while (lines.Count() > kLogLines) lines.Delete(0);
}

// The counter advances before the value is made, so the sine mode sees the new count; a length of
// 4 counts 1, 2, 3, 0, 1 and so on.
void TNodeForm::Timer1Timer(TObject* Sender) {
    // 64-bit, so that no typed cycle length can overflow the counter.
    CycleCount =
        static_cast<std::int32_t>((static_cast<std::int64_t>(CycleCount) + 1) % CycleLength());
    std::string text;
    // On false the tick stops here: nothing is logged or sent, and AfterSend and TrimLog are
    // skipped.
    if (!MakeValueText(Sender, text)) return;
    AddLog(vcl::TimeToStrNow() + "\t" + text);
    LabelNow->SetCaption(text);
    try {
        const std::string message = BuildCcmMessage(ReadCcmFields(), text);
        // The message is converted by vcl::ToAnsiCodePage and broadcast on kCcmPort; an exception
        // from building or sending is logged, and the tick carries on.
        IdUDPClient1->Broadcast(vcl::ToAnsiCodePage(message), kCcmPort);
    } catch (...) {
        AddLog("送信失敗");
    }
    // AfterSend runs whether or not the broadcast failed.
    AfterSend();
    // Trimming comes after all of this tick's log lines, so the memo keeps at most kLogLines
    // between ticks.
    TrimLog();
}

}  // namespace node
