#include "qm47u1.h"

TQM47f1* QM47f1 = nullptr;

namespace {
const AnsiString PortName = "COM1";
}

// The handle is kept whatever came back, so a failed open leaves it invalid.
bool TQM47f1::OpenConnection() {
  hPort = CreateFileA(PortName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hPort == INVALID_HANDLE_VALUE) {
    ShowMessage("Unable to open " + PortName);
    return false;
  }
  return true;
}

// One write per command. A write that took fewer bytes than the command has
// lost part of it, so it counts as a failure too.
void TQM47f1::SendString(const AnsiString& Text) {
  const auto length = static_cast<DWORD>(Text.size());
  DWORD written = 0;
  if (WriteFile(hPort, Text.data(), length, &written, nullptr) == FALSE || written != length) {
    ShowMessage("Unable to send");
  }
}

void TQM47f1::buQuitClick(TObject* /*Sender*/) { Application.Terminate(); }

void TQM47f1::buOpenConnectionClick(TObject* /*Sender*/) {
  if (!OpenConnection()) return;
  buSendX->SetEnabled(true);
  buSendY->SetEnabled(true);
  buCloseConnection->SetEnabled(true);
  buOpenConnection->SetEnabled(false);
}

void TQM47f1::buSendXClick(TObject* /*Sender*/) { SendString("X"); }

void TQM47f1::buSendYClick(TObject* /*Sender*/) { SendString("Y"); }

// Closing gives the port back to other programs at once and allows a new open.
void TQM47f1::buCloseConnectionClick(TObject* /*Sender*/) {
  CloseHandle(hPort);
  hPort = INVALID_HANDLE_VALUE;
  buSendX->SetEnabled(false);
  buSendY->SetEnabled(false);
  buCloseConnection->SetEnabled(false);
  buOpenConnection->SetEnabled(true);
}
