// A small window with every control class, its handlers recording each call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/cspin.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace vcltest {

// Nested object ... end blocks give each control's parent, and a doubled quote inside a quoted
// string stands for one quote. On... properties name handlers that are looked up in Methods.
// TabOrder values are out of source order and ButtonFail has TabStop False, for the tab-chain
// test. Radio buttons sit under two parents, and Timer1 and OpenDialog1 carry only Left and Top.
inline constexpr std::string_view kDemoForm = R"(object DemoForm: TDemoForm
  Left = 100
  Top = 50
  Width = 400
  Height = 300
  Caption = 'デモ ''窓'''
  Position = poDesktopCenter
  BorderIcons = [biSystemMenu, biMinimize]
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 12
  OnCreate = FormCreate
  OnClose = FormClose
  OnPaint = FormPaint
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 12
    Caption = 'ラベル'
  end
  object Label2: TLabel
    Left = 8
    Top = 24
    Width = 60
    Height = 16
    AutoSize = False
    Caption = 'Big'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Button1: TButton
    Left = 200
    Top = 8
    Width = 75
    Height = 25
    Caption = '開始'
    TabOrder = 1
    OnClick = ButtonClick
  end
  object Button2: TButton
    Left = 280
    Top = 8
    Width = 75
    Height = 25
    Caption = '停止'
    Enabled = False
    TabOrder = 0
    OnClick = ButtonClick
  end
  object ButtonFail: TButton
    Left = 280
    Top = 36
    Width = 75
    Height = 17
    Caption = '失敗'
    Font.Height = -11
    ParentFont = False
    TabStop = False
    TabOrder = 7
    OnClick = FailClick
  end
  object Edit1: TEdit
    Left = 200
    Top = 160
    Width = 49
    Height = 20
    MaxLength = 5
    Text = '15.0'
    TabOrder = 2
    OnChange = EditChange
  end
  object Memo1: TMemo
    Left = 200
    Top = 190
    Width = 170
    Height = 60
    Lines.Strings = (
      'first')
    ReadOnly = True
    TabOrder = 3
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 60
    Width = 180
    Height = 180
    Caption = 'グループ'
    TabOrder = 4
    object RadioA: TRadioButton
      Left = 8
      Top = 16
      Width = 80
      Height = 17
      Caption = 'A'
      Checked = True
      TabStop = True
      TabOrder = 1
      OnClick = RadioClick
    end
    object RadioB: TRadioButton
      Left = 8
      Top = 40
      Width = 80
      Height = 17
      Caption = 'B'
      TabOrder = 0
      OnClick = RadioClick
    end
    object Inner: TGroupBox
      Left = 8
      Top = 64
      Width = 160
      Height = 100
      Caption = '内側'
      TabOrder = 2
      object CheckBox1: TCheckBox
        Left = 8
        Top = 16
        Width = 100
        Height = 17
        Caption = 'チェック'
        State = cbChecked
        TabOrder = 0
        OnClick = CheckClick
      end
      object Spin1: TCSpinEdit
        Left = 8
        Top = 40
        Width = 60
        Height = 21
        MaxValue = 127
        MinValue = 0
        Value = 1
        TabOrder = 1
      end
      object RadioC: TRadioButton
        Left = 8
        Top = 68
        Width = 80
        Height = 17
        Caption = 'C'
        Checked = True
        TabOrder = 2
        OnClick = RadioClick
      end
    end
  end
  object RadioGroup1: TRadioGroup
    Left = 280
    Top = 60
    Width = 80
    Height = 89
    Caption = '間隔'
    ItemIndex = 1
    Items.Strings = (
      '1秒'
      '10秒'
      '60秒')
    TabOrder = 5
    OnClick = GroupClick
  end
  object Hidden: TCSpinEdit
    Left = 8
    Top = 250
    Width = 57
    Height = 21
    Value = 100
    Visible = False
    TabOrder = 6
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 250
    OnTimer = Tick
    Left = 8
    Top = 8
  end
  object OpenDialog1: TOpenDialog
    Left = 40
    Top = 8
  end
end
)";

// Builds from a description, the demo one by default, and binds every handler name such a
// description can mention to a lambda. The lambdas record the call, so tests compare the sequence
// of handlers and senders.
class DemoForm : public vcl::TForm {
public:
    explicit DemoForm(vcl::TComponent* owner, std::string_view description = kDemoForm)
        : vcl::TForm(owner, description) {
        // The six plain handlers share one recording lambda. name points at a string literal, so
        // capturing the pointer by value stays valid for the form's life.
        for (const char* name :
             {"FormCreate", "ButtonClick", "EditChange", "RadioClick", "CheckClick", "GroupClick"})
            Methods.Add(name, [this, name](vcl::TObject* sender) { Record(name, sender); });
        // Paints are counted rather than recorded, so the timing of paint events never changes
        // what TakeCalls returns.
        Methods.Add("FormPaint", [this](vcl::TObject*) { ++paints; });
        // Tick records first and then runs onTick, which may be empty.
        Methods.Add("Tick", [this](vcl::TObject* sender) {
            Record("Tick", sender);
            if (onTick) onTick();
        });
        // FailClick runs whatever fail holds; the default does nothing, and tests swap in a
        // throwing function.
        Methods.Add("FailClick", [this](vcl::TObject*) { fail(); });
        // The close action arrives by reference. An empty closeAction leaves the proposed action
        // untouched; otherwise the test's choice replaces it.
        Methods.Add("FormClose", [this](vcl::TObject* sender, vcl::TCloseAction& action) {
            Record("FormClose", sender);
            if (closeAction) action = *closeAction;
        });
    }

    template <class T>
    T* Get(const std::string& name) const {
        // Delegates to the form's typed lookup by component name.
        return Control<T>(name);
    }

    // Calls as "Handler:Sender", then forgotten.
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

    // Entries have the form Handler:Sender, with '?' when the sender is not a TComponent.
    std::vector<std::string> calls;
    int paints = 0;
    std::function<void()> fail = [] {};
    std::function<void()> onTick;
    std::optional<vcl::TCloseAction> closeAction;

private:
    void Record(const std::string& handler, vcl::TObject* sender) {
        // dynamic_cast yields null for a null sender or one that is not a TComponent, and then '?'
        // is recorded.
        auto* component = dynamic_cast<vcl::TComponent*>(sender);
        calls.push_back(handler + ":" + (component != nullptr ? component->Name : "?"));
    }
};

}  // namespace vcltest
