object Form1: TForm1
  Left = 355
  Top = 422
  Width = 637
  Height = 400
  Caption = 'ポルテナ Ver1.2(風速)'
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
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 167
    Height = 12
    Caption = 'PCを擬似的な気象ノードにします'
  end
  object Label2: TLabel
    Left = 8
    Top = 56
    Width = 34
    Height = 16
    Caption = 'CCM'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label3: TLabel
    Left = 144
    Top = 56
    Width = 38
    Height = 16
    Caption = 'Room'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label4: TLabel
    Left = 232
    Top = 56
    Width = 44
    Height = 16
    Caption = 'Region'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label5: TLabel
    Left = 328
    Top = 56
    Width = 39
    Height = 16
    Caption = 'Order'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label6: TLabel
    Left = 440
    Top = 56
    Width = 50
    Height = 16
    Caption = 'Priority'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object LabelNow: TLabel
    Left = 456
    Top = 120
    Width = 15
    Height = 16
    Caption = '   '
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label9: TLabel
    Left = 376
    Top = 120
    Width = 48
    Height = 16
    Caption = '現在値'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Label12: TLabel
    Left = 40
    Top = 80
    Width = 14
    Height = 16
    Caption = 'IP'
    Font.Charset = SHIFTJIS_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'ＭＳ Ｐゴシック'
    Font.Style = []
    ParentFont = False
  end
  object Memo1: TMemo
    Left = 368
    Top = 160
    Width = 233
    Height = 193
    ReadOnly = True
    TabOrder = 0
  end
  object ButtonStart: TButton
    Left = 192
    Top = 8
    Width = 75
    Height = 25
    Caption = '送信開始'
    TabOrder = 1
    OnClick = ButtonStartClick
  end
  object ButtonStop: TButton
    Left = 280
    Top = 8
    Width = 75
    Height = 25
    Caption = '停止'
    TabOrder = 2
    OnClick = ButtonStopClick
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 112
    Width = 353
    Height = 241
    Caption = '値の生成'
    TabOrder = 3
    object Label7: TLabel
      Left = 104
      Top = 16
      Width = 72
      Height = 16
      Caption = '値/最大値'
      Font.Charset = SHIFTJIS_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'ＭＳ Ｐゴシック'
      Font.Style = []
      ParentFont = False
    end
    object Label8: TLabel
      Left = 128
      Top = 56
      Width = 48
      Height = 16
      Caption = '最小値'
      Font.Charset = SHIFTJIS_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'ＭＳ Ｐゴシック'
      Font.Style = []
      ParentFont = False
    end
    object Label10: TLabel
      Left = 115
      Top = 116
      Width = 80
      Height = 12
      Caption = '周期(送信回数)'
      Font.Charset = SHIFTJIS_CHARSET
      Font.Color = clWindowText
      Font.Height = -12
      Font.Name = 'ＭＳ Ｐゴシック'
      Font.Style = []
      ParentFont = False
    end
    object RadioFix: TRadioButton
      Left = 16
      Top = 24
      Width = 73
      Height = 17
      Caption = '固定値'
      Checked = True
      TabStop = True
      TabOrder = 0
      OnClick = RadioClick
    end
    object RadioSin: TRadioButton
      Left = 16
      Top = 48
      Width = 73
      Height = 17
      Caption = 'SINカーブ'
      TabOrder = 1
      OnClick = RadioClick
    end
    object RadioFile: TRadioButton
      Left = 16
      Top = 120
      Width = 89
      Height = 17
      Caption = 'ファイルから'
      TabOrder = 2
      OnClick = RadioClick
    end
    object EditFile: TEdit
      Left = 16
      Top = 160
      Width = 225
      Height = 20
      TabOrder = 3
    end
    object CheckLoop: TCheckBox
      Left = 16
      Top = 192
      Width = 329
      Height = 17
      Caption = 'ファイル末端でループ(設定しない場合末端で停止します)'
      TabOrder = 4
    end
    object BtnOpenFile: TButton
      Left = 248
      Top = 160
      Width = 73
      Height = 17
      Caption = 'ファイル参照'
      TabOrder = 5
      OnClick = BtnOpenFileClick
    end
    object CSpinCycle: TCSpinEdit
      Left = 200
      Top = 112
      Width = 41
      Height = 21
      MaxValue = 99999
      MinValue = 5
      Value = 60
      TabOrder = 6
    end
    object BtnCycleReset: TButton
      Left = 248
      Top = 112
      Width = 65
      Height = 17
      Caption = '周期戻す'
      TabOrder = 7
      OnClick = BtnCycleResetClick
    end
    object RadioRnd: TRadioButton
      Left = 16
      Top = 72
      Width = 73
      Height = 17
      Caption = '乱数'
      TabOrder = 8
      OnClick = RadioClick
    end
    object CheckShake: TCheckBox
      Left = 16
      Top = 216
      Width = 297
      Height = 17
      Caption = '出力値にぶれを与える(値に±1の誤差を与えます)'
      TabOrder = 9
    end
    object CSpinMax: TCSpinEdit
      Left = 184
      Top = 16
      Width = 57
      Height = 21
      MaxValue = 0
      MinValue = 0
      Value = 10
      TabOrder = 10
    end
    object CSpinMin: TCSpinEdit
      Left = 184
      Top = 56
      Width = 57
      Height = 21
      MaxValue = 0
      MinValue = 0
      Value = 0
      TabOrder = 11
    end
    object RadioRnd2: TRadioButton
      Left = 16
      Top = 96
      Width = 121
      Height = 17
      Caption = '乱数2(擬似ゆらぎ)'
      TabOrder = 12
      OnClick = RadioClick
    end
  end
  object EditCCM1: TEdit
    Left = 48
    Top = 56
    Width = 89
    Height = 20
    MaxLength = 19
    Text = 'WWindSpeed'
    TabOrder = 4
  end
  object CSpinRm1: TCSpinEdit
    Left = 184
    Top = 56
    Width = 41
    Height = 21
    MaxValue = 127
    MinValue = 0
    Value = 1
    TabOrder = 5
  end
  object CSpinRe1: TCSpinEdit
    Left = 280
    Top = 56
    Width = 41
    Height = 21
    MaxValue = 127
    MinValue = 0
    Value = 1
    TabOrder = 6
  end
  object CSpinOr1: TCSpinEdit
    Left = 368
    Top = 56
    Width = 65
    Height = 21
    MaxValue = 30000
    MinValue = 0
    Value = 1
    TabOrder = 7
  end
  object CSpinPr1: TCSpinEdit
    Left = 496
    Top = 56
    Width = 41
    Height = 21
    MaxValue = 30
    MinValue = 0
    Value = 29
    TabOrder = 8
  end
  object EditIP: TEdit
    Left = 64
    Top = 80
    Width = 89
    Height = 20
    MaxLength = 24
    Text = '192.168.1.1'
    TabOrder = 10
  end
  object RadioGroup1: TRadioGroup
    Left = 553
    Top = 16
    Width = 65
    Height = 89
    Caption = '送信間隔'
    ItemIndex = 1
    Items.Strings = (
      '1秒'
      '10秒'
      '60秒')
    TabOrder = 9
    OnClick = RadioGroup1Click
  end
  object Timer1: TTimer
    Enabled = False
    OnTimer = Timer1Timer
  end
  object IdUDPClient1: TIdUDPClient
    Port = 0
  end
  object OpenDialog1: TOpenDialog
  end
end
