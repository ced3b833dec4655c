#include "app/Unit1.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "app/shorten_file_path.h"
#include "app/vcl/Registry.h"
#include "export/batch/draft_folders.h"
#include "export/texts/advice.h"
#include "export/captions/export_run.h"
#include "win/console.h"
#include "win/scoped_win.h"
#include "win/wide_text.h"

TForm1* Form1 = nullptr;

namespace {

// The draft path box shows paths longer than this in their short form.
constexpr std::int32_t kDraftPathDisplayLength = 60;

// The maker's download page, opened by the link label.
constexpr const wchar_t* kDownloadPage = L"https://www.volmeri.com/tekora/";

// The one line added after a run whose own log leaves the user no way on: a draft of a later
// editor that gave a file of empty lines, or an encrypted draft. Empty for every other run, whose
// log stays as users know it.
UnicodeString AdviceAfter(const tekora::ExportResult& result) {
  namespace advice = tekora::advice;
  if (result.encrypted) {
    return tekora::WideFromUtf8(
        std::string(advice::kWindowEncryptedPrefix).append(advice::kEncrypted.chinese));
  }
  if (result.captionsInOtherForm) {
    return vcl::Format(tekora::WideFromUtf8(advice::kWindowCaptionsInAnotherForm),
                       std::to_wstring(*result.captionsInOtherForm));
  }
  return {};
}

}  // namespace

TForm1::TForm1() {
  Publish(L"StatusBar1", StatusBar1);
  Publish(L"Label1", Label1);
  Publish(L"inputEdit", inputEdit);
  Publish(L"Label2", Label2);
  Publish(L"opendraftBT", opendraftBT);
  Publish(L"OpenDialog1", OpenDialog1);
  Publish(L"Button2", Button2);
  Publish(L"mmo1", mmo1);
  Publish(L"Label3", Label3);
  Publish(L"outputEdit", outputEdit);
  Publish(L"outputBT", outputBT);
  Publish(L"LinkLabel1", LinkLabel1);
  PublishHandler(L"opendraftBTClick", [this](TObject* sender) { opendraftBTClick(sender); });
  PublishHandler(L"FormCreate", [this](TObject* sender) { FormCreate(sender); });
  PublishHandler(L"FormResize", [this](TObject* sender) { FormResize(sender); });
  PublishHandler(L"Button2Click", [this](TObject* sender) { Button2Click(sender); });
  PublishHandler(L"outputBTClick", [this](TObject* sender) { outputBTClick(sender); });
  PublishHandler(L"LinkLabel1Click", [this](TObject* sender) { LinkLabel1Click(sender); });
}

void TForm1::FormCreate(TObject*) {
  mmo1->AppendLine(L"程序启动成功!");
  vcl::TRegistry registry(KEY_READ);
  outputpath = GetDesktopPath();
  outputEdit->SetText(outputpath);
  registry.RootKey = HKEY_CURRENT_USER;
  // The editor's settings are read once here and never written.
  if (registry.OpenKeyReadOnly(tekora::WideFromUtf8(tekora::kJianyingHistoryKey))) {
    const UnicodeString folder =
        registry.ReadString(tekora::WideFromUtf8(tekora::kJianyingDraftFolderValue));
    registry.CloseKey();
    draftpath = folder;
    inputEdit->SetText(ShortenFilePath(draftpath, kDraftPathDisplayLength));
  }
}

void TForm1::FormResize(TObject*) {}

UnicodeString TForm1::GetDesktopPath() {
  PIDLIST_ABSOLUTE items = nullptr;
  if (::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items) != S_OK) return {};
  const tekora::win::CoTaskMemPtr<ITEMIDLIST_ABSOLUTE> owned(items);
  wchar_t path[MAX_PATH + 1] = {};
  if (!::SHGetPathFromIDListW(items, path)) return {};
  return path;
}

UnicodeString TForm1::ShortenFilePath(const UnicodeString& FilePath, std::int32_t MaxLength) {
  const std::u16string shortened = tekora::ShortenFilePath(
      std::u16string_view(reinterpret_cast<const char16_t*>(FilePath.data()), FilePath.size()),
      MaxLength);
  return UnicodeString(shortened.begin(), shortened.end());
}

void TForm1::opendraftBTClick(TObject*) {
  // The same settings before every showing, whatever was chosen before.
  OpenDialog1->Title = L"选择剪映的draft_content.json文件";
  OpenDialog1->Options = {vcl::TOpenOption::ofPathMustExist, vcl::TOpenOption::ofFileMustExist};
  OpenDialog1->InitialDir = draftpath;
  OpenDialog1->FileName = L"draft_content.json";
  if (!OpenDialog1->Execute()) {
    mmo1->AppendLine(L"没有选择任何文件！");
    return;
  }
  draftfilename = OpenDialog1->FileName;
  mmo1->AppendLine(vcl::Format(L"找到%s文件", draftfilename));
  inputEdit->SetText(ShortenFilePath(draftfilename, kDraftPathDisplayLength));
  if (!vcl::FileExists(draftfilename)) {
    mmo1->AppendLine(vcl::Format(L"文件:%s不存在，请先选择字幕文件", draftfilename));
  }
}

void TForm1::outputBTClick(TObject*) {
  if (!vcl::SelectDirectory(L"选择输出目录", outputpath)) return;
  mmo1->AppendLine(vcl::Format(L"输出文件目录为%s", outputpath));
  outputEdit->SetText(outputpath);
}

void TForm1::Button2Click(TObject*) { ReadSubtitlesFromFile(draftfilename); }

void TForm1::LinkLabel1Click(TObject*) {
  ::ShellExecuteW(nullptr, L"open", kDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::ReadSubtitlesFromFile(const UnicodeString& FileName) {
  const tekora::ExportResult result = tekora::ReadSubtitlesFromFile(
      tekora::Utf8FromWide(FileName), tekora::Utf8FromWide(outputpath),
      [this](std::string_view line) { mmo1->AppendLine(tekora::WideFromUtf8(line)); });
  const UnicodeString advice = AdviceAfter(result);
  if (!advice.empty()) mmo1->AppendLine(advice);
  if (result.outcome != tekora::ExportOutcome::Failed) return;
  // The error line also goes to standard output when the program was given one, in the
  // system's ANSI code page like any text a Windows program writes there.
  tekora::win::WriteStandard(STD_OUTPUT_HANDLE, result.errorLine + "\r\n", CP_ACP);
  vcl::Application->ShowException(tekora::WideFromUtf8(result.errorLine));
}
