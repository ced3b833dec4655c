#include "app/Unit1.h"

#include <shlobj.h>

#include <memory>

#include "app/shorten_file_path.h"
#include "app/vcl/Registry.h"
#include "export/extract_text.h"
#include "export/wide_text.h"

TForm1* Form1 = nullptr;

namespace {

// Where the editor keeps its settings, read once at start-up and never written.
constexpr const wchar_t* kEditorHistoryKey = L"SOFTWARE\\Bytedance\\JianyingPro\\GlobalSettings\\History";
constexpr const wchar_t* kDraftFolderValue = L"currentCustomDraftPath";

// The draft path box shows paths longer than this in their short form.
constexpr std::int32_t kDraftPathDisplayLength = 60;

struct CoTaskMemDeleter {
  void operator()(void* block) const noexcept { ::CoTaskMemFree(block); }
};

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

// The commands of the buttons and the link come with the dialogs and the export.
void TForm1::opendraftBTClick(TObject*) {}
void TForm1::outputBTClick(TObject*) {}
void TForm1::Button2Click(TObject*) {}
void TForm1::LinkLabel1Click(TObject*) {}
void TForm1::ReadSubtitlesFromFile(const UnicodeString&) {}
