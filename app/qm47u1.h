#pragma once
// The main form: five buttons, the port handle, and what each click does.

#include <winfile.h>

#include <vcl.h>

class TQM47f1 : public TForm {
 public:  // published: the window description binds each button and handler by member pointer
  TButton* buSendX = nullptr;
  TButton* buSendY = nullptr;
  TButton* buCloseConnection = nullptr;
  TButton* buQuit = nullptr;
  TButton* buOpenConnection = nullptr;

  void buQuitClick(TObject* Sender);
  void buOpenConnectionClick(TObject* Sender);
  void buSendXClick(TObject* Sender);
  void buSendYClick(TObject* Sender);
  void buCloseConnectionClick(TObject* Sender);

 private:
  HANDLE hPort{};

  bool OpenConnection();
  void SendString(const AnsiString& Text);

 public:
  explicit TQM47f1(TComponent* Owner) : TForm(Owner) {}

  static const TWindowDescription<TQM47f1, 5> WindowDescription;
};

extern TQM47f1* QM47f1;
