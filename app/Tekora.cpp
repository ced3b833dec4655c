// Tekora: the application's main block.
#include <windows.h>

#include <exception>

#include "app/Unit1.h"
#include "win/wide_text.h"

// Both handlers run after unwinding has destroyed `application`, so the error boxes are given no
// owner window. Falling out of either handler ends the process with 1 instead of 0.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    vcl::TApplication application;
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
    return 0;
  } catch (const vcl::Exception& error) {
    ::MessageBoxW(nullptr, error.Message().c_str(), L"Application Error", MB_OK | MB_ICONERROR);
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, tekora::WideFromUtf8(error.what()).c_str(), L"Application Error",
                  MB_OK | MB_ICONERROR);
  }
  return 1;
}
