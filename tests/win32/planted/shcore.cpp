// A shcore.dll of nobody's, built to lie beside a test program as one could
// lie beside QM47.exe in a download folder. Loaded, it says so in the
// process's environment from DllMain, before anything could call it, and its
// GetDpiForMonitor answers a resolution no monitor has.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("QM47_PLANTED_SHCORE_RAN", "1");
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI GetDpiForMonitor(HMONITOR /*monitor*/, int /*type*/, UINT* x, UINT* y) {
  *x = 999;
  *y = 999;
  return S_OK;
}
