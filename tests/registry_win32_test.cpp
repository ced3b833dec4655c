// The registry's text values as the window and the command line read the editor's draft folder:
// the shared read, and what the command line makes of a value that is no text.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "export/batch/draft_folders.h"
#include "export/base/platform.h"
#include "win/registry.h"
#include "win/wide_text.h"
#include "win/scoped_win.h"

namespace tekora {
namespace {

using win::RegistryTextStatus;

// A key of its own under HKCU for one test, removed with everything in it when the test ends.
class ScratchKey {
 public:
  // The process id keeps two test programs running at once out of each other's key. The failure is
  // reported with EXPECT because the ASSERT macros return from the function, which a constructor
  // doesn't allow.
  ScratchKey() {
    path_ = L"Software\\Tekora tests\\registry-" + std::to_wstring(::GetCurrentProcessId());
    HKEY created = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &created, nullptr),
              ERROR_SUCCESS);
    key_.reset(created);
  }
  // The handle is closed first, since Windows removes a deleted key only when the last handle to
  // it is closed.
  ~ScratchKey() {
    key_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  // Two copies would both delete the same key.
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  HKEY Get() const { return key_.get(); }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  win::RegistryKey key_;
};

// Stores the bytes exactly as given, so a test can write data that breaks the rules of its type. A
// failed ASSERT leaves this helper, not the test that called it.
void SetValue(HKEY key, const wchar_t* name, DWORD type, std::string_view bytes) {
  ASSERT_EQ(::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
}

// The bytes of UTF-16 text, `nul` with its terminating NUL.
std::string Utf16Bytes(std::wstring_view text, bool nul = true) {
  // Goes by the length of the view, so NULs inside the text are copied too.
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  if (nul) bytes.append(sizeof(wchar_t), '\0');
  return bytes;
}

TEST(RegistryText, TextValuesAsStoredAndEverythingElseByItsStatus) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    RegistryTextStatus status;
    std::wstring text;
  };
  // The type decides first, then the data. Text ends at the first NUL, and the sv literals carry
  // NULs past that point. "D:" with an extra byte makes five bytes, of which the odd last one is
  // dropped. A value without data is Missing whatever its type, while a lone NUL is Text that
  // happens to be empty.
  const Case cases[] = {
      {"REG_SZ", REG_SZ, Utf16Bytes(L"D:\\剪映草稿"), RegistryTextStatus::Text, L"D:\\剪映草稿"},
      {"REG_EXPAND_SZ, not expanded", REG_EXPAND_SZ, Utf16Bytes(L"%USERPROFILE%\\Drafts"),
       RegistryTextStatus::Text, L"%USERPROFILE%\\Drafts"},
      {"cut at an embedded NUL", REG_SZ, Utf16Bytes(L"D:\\Drafts\0C:\\Other"sv),
       RegistryTextStatus::Text, L"D:\\Drafts"},
      {"without a terminating NUL", REG_SZ, Utf16Bytes(L"D:\\Drafts", false),
       RegistryTextStatus::Text, L"D:\\Drafts"},
      {"an odd byte count", REG_SZ, Utf16Bytes(L"D:", false) + "x", RegistryTextStatus::Text,
       L"D:"},
      {"only a NUL", REG_SZ, Utf16Bytes(L""), RegistryTextStatus::Text, L""},
      {"REG_SZ without data", REG_SZ, "", RegistryTextStatus::Missing, L""},
      {"REG_BINARY without data", REG_BINARY, "", RegistryTextStatus::Missing, L""},
      {"REG_DWORD", REG_DWORD, std::string("\1\0\0\0", 4), RegistryTextStatus::OtherType, L""},
      {"REG_MULTI_SZ", REG_MULTI_SZ, Utf16Bytes(L"D:\\a\0D:\\b\0"sv), RegistryTextStatus::OtherType,
       L""},
  };
  const ScratchKey scratch;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Writes over the same value in each pass, type included, so nothing of the previous case
    // remains.
    SetValue(scratch.Get(), L"value", test.type, test.data);
    const win::RegistryText read = win::ReadRegistryText(scratch.Get(), L"value");
    EXPECT_EQ(read.status, test.status);
    EXPECT_EQ(read.text, test.text);
  }
  EXPECT_EQ(win::ReadRegistryText(scratch.Get(), L"no such value").status,
            RegistryTextStatus::Missing);
}

// Asking for a key that doesn't exist gives an empty handle, which tests as false.
TEST(RegistryText, OpensOnlyAKeyThatIsThere) {
  const ScratchKey scratch;
  EXPECT_TRUE(win::OpenRegistryKey(HKEY_CURRENT_USER, scratch.Path().c_str(), KEY_READ));
  EXPECT_FALSE(
      win::OpenRegistryKey(HKEY_CURRENT_USER, (scratch.Path() + L"\\missing").c_str(), KEY_READ));
}

// HKCU of this process made a scratch key while it lives, so the editor's own key can be written
// without touching the user's.
class CurrentUserOverride {
 public:
  // From here on, whatever this process opens under HKEY_CURRENT_USER is looked up under the given
  // key; passing nullptr in the destructor ends that.
  explicit CurrentUserOverride(HKEY key) {
    EXPECT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
  }
  ~CurrentUserOverride() { ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr); }
  CurrentUserOverride(const CurrentUserOverride&) = delete;
  CurrentUserOverride& operator=(const CurrentUserOverride&) = delete;
};

TEST(RegistryText, TheCommandLineTakesTheEditorsValueOnlyWhenItIsText) {
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    std::string folder;
  };
  // The last case holds perfectly good UTF-16, yet gives no folder because its type is binary: the
  // type counts, not what the bytes look like.
  const Case cases[] = {
      {"REG_SZ", REG_SZ, Utf16Bytes(L"E:\\剪映草稿"), "E:\\剪映草稿"},
      {"REG_EXPAND_SZ, not expanded", REG_EXPAND_SZ, Utf16Bytes(L"%USERPROFILE%\\Drafts"),
       "%USERPROFILE%\\Drafts"},
      {"REG_DWORD", REG_DWORD, std::string("\1\0\0\0", 4), ""},
      {"REG_BINARY", REG_BINARY, Utf16Bytes(L"E:\\Drafts"), ""},
  };
  const ScratchKey scratch;
  HKEY created = nullptr;
  // Created through the scratch handle, at the same path that the program opens under HKCU, so
  // that the redirected lookup arrives at this key.
  ASSERT_EQ(::RegCreateKeyExW(scratch.Get(), WideFromUtf8(kJianyingHistoryKey).c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
  const win::RegistryKey history(created);
  // Declared last so that it is destroyed first. HKCU has to be the real one again before the
  // destructor of ScratchKey deletes its path there.
  const CurrentUserOverride currentUser(scratch.Get());
  // The key exists but has no value yet, which gives an empty path.
  EXPECT_EQ(CurrentEditorEnvironment().jianyingRegistryPath, "");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SetValue(history.get(), WideFromUtf8(kJianyingDraftFolderValue).c_str(), test.type, test.data);
    EXPECT_EQ(CurrentEditorEnvironment().jianyingRegistryPath, test.folder);
  }
}

}  // namespace
}  // namespace tekora
