// A throwaway program that imports two functions Windows XP lacks, by name,
// as a careless call would: the executable check must refuse it.

#include <windows.h>

int main() {
  SetProcessDPIAware();                            // user32.dll, Windows Vista
  return static_cast<int>(GetTickCount64() == 0);  // kernel32.dll, Windows Vista
}
