#include "readertexts.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "engine.h"

namespace {

// Named here: the import library would make oleacc.dll a dependency, and COM loads it
// only when asked (a system without it gets no annotation, and nothing else changes).
constexpr GUID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kDescription = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// The text in UTF-16, NUL-terminated.
std::vector<wchar_t> Wide(const std::string& text) {
  std::vector<wchar_t> wide(text.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

}  // namespace

void AnnounceBackground(HWND window) {
  const EngineState& engine = Engine();
  std::string description = engine.logo.text;
  if (!engine.detail.text.empty()) description += (description.empty() ? "" : "\n") + engine.detail.text;
  static HWND lastWindow = nullptr;
  static std::string lastTexts;
  const std::string texts = engine.title + '\0' + description;
  if (window == lastWindow && texts == lastTexts) return;
  lastWindow = window;  // asked once for these texts, whether or not the system answers
  lastTexts = texts;
  // COM stays initialised on this thread: the annotation lives as long as the window.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccPropServices* services = nullptr;
  if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                              reinterpret_cast<void**>(&services)))) {
    return;
  }
  services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kName, Wide(engine.title).data());
  services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kDescription,
                           Wide(description).data());
  services->Release();
}
