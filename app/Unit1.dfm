object Form1: TForm1
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Tekora'
  ClientHeight = 580
  ClientWidth = 628
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -17
  Font.Name = 'Segoe UI'
  Font.Style = []
  Position = poDesktopCenter
  Scaled = False
  OnCreate = FormCreate
  OnResize = FormResize
  TextHeight = 23
  object Label1: TLabel
    Left = 64
    Top = 107
    Width = 513
    Height = 28
    Caption = 'Tekora是将剪影的字幕、语音转文字的内容变成纯文本'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -20
    Font.Name = 'Segoe UI'
    Font.Style = []
  end
  object Label2: TLabel
    Left = 17
    Top = 143
    Width = 88
    Height = 31
    Alignment = taCenter
    AutoSize = False
    Caption = '字幕位置：'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -17
    Font.Name = 'Segoe UI'
    Font.Style = []
    Layout = tlCenter
    WordWrap = True
  end
  object Label3: TLabel
    Left = 17
    Top = 203
    Width = 88
    Height = 32
    Alignment = taCenter
    AutoSize = False
    Caption = '输出路径：'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -17
    Font.Name = 'Segoe UI'
    Font.Style = []
    Layout = tlCenter
    WordWrap = True
  end
  object inputEdit: TEdit
    Left = 105
    Top = 143
    Width = 368
    Height = 31
    Enabled = False
    TabOrder = 1
  end
  object opendraftBT: TButton
    Left = 481
    Top = 143
    Width = 118
    Height = 38
    Caption = '选择字幕文件'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -17
    Font.Name = 'Segoe UI'
    Font.Style = []
    TabOrder = 2
    OnClick = opendraftBTClick
  end
  object Button2: TButton
    Left = 208
    Top = 243
    Width = 161
    Height = 41
    Caption = '解析字幕文件'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -20
    Font.Name = 'Segoe UI'
    Font.Style = []
    TabOrder = 3
    OnClick = Button2Click
  end
  object mmo1: TMemo
    Left = 0
    Top = 344
    Width = 628
    Height = 217
    Align = alBottom
    Enabled = False
    ScrollBars = ssVertical
    TabOrder = 4
  end
  object outputEdit: TEdit
    Left = 105
    Top = 204
    Width = 368
    Height = 31
    Enabled = False
    TabOrder = 5
  end
  object outputBT: TButton
    Left = 481
    Top = 201
    Width = 118
    Height = 38
    Caption = '选择输出目录'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -17
    Font.Name = 'Segoe UI'
    Font.Style = []
    TabOrder = 6
    OnClick = outputBTClick
  end
  object LinkLabel1: TLinkLabel
    Left = 17
    Top = 302
    Width = 123
    Height = 27
    Cursor = crHandPoint
    Caption = '<a>Volmeri网站下载</a>'
    TabOrder = 7
    OnClick = LinkLabel1Click
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 561
    Width = 628
    Height = 19
    Align = alBottom
  end
  object OpenDialog1: TOpenDialog
    DefaultExt = '.json'
    Filter = '字幕文件|*.json'
    Left = 576
    Top = 16
  end
end
