#include "app/Unit1.h"

#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "app/shorten_file_path.h"
#include "app/vcl/Registry.h"
#include "export/extract_text.h"
#include "export/subtitle_export.h"
#include "export/wide_text.h"

TForm1* Form1 = nullptr;

namespace {

// Where the editor keeps its settings, read once at start-up and never written.
constexpr const wchar_t* kEditorHistoryKey = L"SOFTWARE\\Bytedance\\JianyingPro\\GlobalSettings\\History";
constexpr const wchar_t* kDraftFolderValue = L"currentCustomDraftPath";

// The draft path box shows paths longer than this in their short form.
constexpr std::int32_t kDraftPathDisplayLength = 60;

// The maker's download page, opened by the link label.
constexpr const wchar_t* kDownloadPage = L"https://www.volmeri.com/tekora/";

struct CoTaskMemDeleter {
  void operator()(void* block) const noexcept { ::CoTaskMemFree(block); }
};

// In the system's ANSI code page, or as Unicode to a console, like any text written to standard
// output; nothing when the process has none.
void WriteToStandardOutput(const UnicodeString& text) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  DWORD mode = 0;
  if (::GetConsoleMode(output, &mode)) {
    ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
  ::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
  if (registry.OpenKeyReadOnly(kEditorHistoryKey)) {
    const UnicodeString folder = registry.ReadString(kDraftFolderValue);
    registry.CloseKey();
    draftpath = folder;
    inputEdit->SetText(ShortenFilePath(draftpath, kDraftPathDisplayLength));
  }
}

void TForm1::FormResize(TObject*) {}

UnicodeString TForm1::GetDesktopPath() {
  PIDLIST_ABSOLUTE items = nullptr;
  if (::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items) != S_OK) return {};
  const std::unique_ptr<ITEMIDLIST_ABSOLUTE, CoTaskMemDeleter> owned(items);
  wchar_t path[MAX_PATH + 1] = {};
  if (!::SHGetPathFromIDListW(items, path)) return {};
  return path;
}

UnicodeString TForm1::ShortenFilePath(const UnicodeString& FilePath, std::int32_t MaxLength) {
  const std::u16string shortened = tekora::ShortenFilePath(
      std::u16string_view(reinterpret_cast<const char16_t*>(FilePath.data()), FilePath.size()), MaxLength);
  return UnicodeString(shortened.begin(), shortened.end());
}

UnicodeString TForm1::ExtractText(const UnicodeString& HTML) {
  return tekora::WideFromUtf8(tekora::ExtractText(tekora::Utf8FromWide(HTML)));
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
  if (!vcl::SelectDirectory(L"选择输出目录", L"", outputpath, {vcl::TSelectDirOption::sdNewUI})) return;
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
  if (result.outcome != tekora::ExportOutcome::Failed) return;
  // The error line still goes to standard output when the program was given one; the user sees
  // it in the error report, with its cause, rather than only a failed write to a missing output.
  const UnicodeString errorLine = tekora::WideFromUtf8(result.errorLine);
  WriteToStandardOutput(errorLine + L"\r\n");
  throw vcl::Exception(errorLine);
}
