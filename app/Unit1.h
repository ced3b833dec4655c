// The main window: the controls of its form description (Unit1.dfm), the handlers bound to them,
// and the window's state.
#pragma once

#include <cstdint>

#include "app/vcl/Dialogs.h"
#include "app/vcl/Forms.h"

using vcl::TObject;
using vcl::UnicodeString;

class TForm1 : public vcl::TForm {
 public:
  vcl::TStatusBar* StatusBar1 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TEdit* inputEdit = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TButton* opendraftBT = nullptr;
  vcl::TOpenDialog* OpenDialog1 = nullptr;
  vcl::TButton* Button2 = nullptr;
  vcl::TMemo* mmo1 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TEdit* outputEdit = nullptr;
  vcl::TButton* outputBT = nullptr;
  vcl::TLinkLabel* LinkLabel1 = nullptr;

  void opendraftBTClick(TObject* Sender);
  void FormCreate(TObject* Sender);
  void FormResize(TObject* Sender);
  void Button2Click(TObject* Sender);
  void outputBTClick(TObject* Sender);
  void LinkLabel1Click(TObject* Sender);

  TForm1();
  // The form description's resource name.
  const wchar_t* DescriptionName() const { return L"TFORM1"; }

  void ReadSubtitlesFromFile(const UnicodeString& FileName);
  UnicodeString ShortenFilePath(const UnicodeString& FilePath, std::int32_t MaxLength);
  UnicodeString GetDesktopPath();

 private:
  UnicodeString draftpath;      // the editor's draft folder, where the file dialog starts
  UnicodeString draftfilename;  // the chosen draft; empty until one is chosen
  UnicodeString outputpath;     // the folder that receives the caption files
};

extern TForm1* Form1;
