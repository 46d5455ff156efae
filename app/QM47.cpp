// The program QM47: one window that sends "X" and "Y" to the first serial port.

#include "qm47u1.h"

int main() {
  Application.Initialize();
  Application.CreateForm(QM47f1);
  Application.Run();
  return 0;
}
