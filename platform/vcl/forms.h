#pragma once
// Forms and the application object.

#include <cstddef>
#include <vector>

#include "controls.h"
#include "native_part.h"

// A top-level window holding buttons. Its bounds are the outer window's.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // The colour of the window's background, its client area's.
  TColor Color() const { return color_; }
  void SetColor(TColor Color);
  // The font of the window and its buttons.
  const TFontDescription& Font() const { return font_; }
  void SetFont(const TFontDescription& Font);
  // The resolution the form was designed at, and the height of its text
  // there. No backend reads the text height: the font's height sizes the text.
  int PixelsPerInch() const { return pixelsPerInch_; }
  int TextHeight() const { return textHeight_; }
  void SetDesignResolution(int PixelsPerInch, int TextHeight);

  // The form's buttons in tab order.
  std::vector<TButton*> TabOrderList() const;
  bool Visible() const;
  void Show();
  // What the window's close box does: closing the main form ends the program.
  void Close();

  // The backend's own state for the window, defined in the backend.
  struct Native;
  Native* NativeHandle() const { return native_.Get(); }

 protected:
  void NativeNameChanged() override;
  void NativeCaptionChanged() override;
  void NativeBoundsChanged() override;
  void NativeEnabledChanged() override;

 private:
  friend class TButton;

  void AddButton(TButton* Button);
  void RemoveButton(TButton* Button);
  void NativeTabOrderChanged();
  void NativeColorChanged();
  void NativeFontChanged();

  TColor color_ = TColor::clBtnFace;
  TFontDescription font_{"MS Sans Serif", -11, TFontCharset::DEFAULT_CHARSET, TColor::clWindowText};
  int pixelsPerInch_ = 96;
  int textHeight_ = 13;
  std::vector<TButton*> buttons_;
  qm47::vcl::NativePart<TForm> native_;
};

// Instantiated by the backend, where TForm::Native is known.
extern template class qm47::vcl::NativePart<TForm>;

// What a form's window description holds, as plain data. FormClass is the
// form class the description belongs to: each button row names the field that
// receives the button and the method its click calls.
struct TFormProperties {
  const char* Name;
  const char* Caption;
  int Left;
  int Top;
  int Width;
  int Height;
  TColor Color;
  TFontDescription Font;
  int PixelsPerInch;
  int TextHeight;       // stored, and read by no backend (TForm::TextHeight)
  bool OldCreateOrder;  // read by nothing: these forms have no OnCreate for it to order
};

template <class FormClass>
struct TButtonProperties {
  const char* Name;
  const char* Caption;
  int Left;
  int Top;
  int Width;
  int Height;
  bool Enabled;
  int TabOrder;
  TButton* FormClass::* Field;
  void (FormClass::*OnClick)(TObject* Sender);
};

template <class FormClass, std::size_t ButtonCount>
struct TWindowDescription {
  TFormProperties Form;
  TButtonProperties<FormClass> Buttons[ButtonCount];  // in creation order
};

void ApplyFormProperties(TForm& Form, const TFormProperties& Properties);

// Builds the form's buttons from its description, as loading a form does.
template <class FormClass, std::size_t ButtonCount>
void LoadWindowDescription(FormClass& Form, const TWindowDescription<FormClass, ButtonCount>& Description) {
  ApplyFormProperties(Form, Description.Form);
  for (const auto& row : Description.Buttons) {
    auto* button = new TButton(&Form);  // owned, and freed, by the form
    button->SetName(row.Name);
    button->SetCaption(row.Caption);
    button->SetBounds(row.Left, row.Top, row.Width, row.Height);
    button->SetEnabled(row.Enabled);
    button->SetTabOrder(row.TabOrder);
    if (row.OnClick != nullptr) {
      button->OnClick = [&Form, handler = row.OnClick](TObject* Sender) { (Form.*handler)(Sender); };
    }
    Form.*row.Field = button;
  }
}

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Prepares the platform's application object; the first thing a program does.
  void Initialize();

  // Builds a form of the reference's class from its window description and
  // stores it in the reference. The first form created is the main form.
  template <class FormClass>
  void CreateForm(FormClass*& Reference) {
    auto* form = new FormClass(this);
    Reference = form;
    LoadWindowDescription(*form, FormClass::WindowDescription);
    if (mainForm_ == nullptr) mainForm_ = form;
  }

  // Shows the main form and dispatches messages until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return mainForm_; }
  // The executable's name as the platform derives it (see TitleFromExecutable).
  const AnsiString& Title() const { return title_; }

  // The platform's default title: the file name without folder and extension,
  // every letter after the first in lower case ("QM47.exe" gives "Qm47"), a
  // letter as the platform has it: the ANSI code page's on Windows, Unicode's
  // for a UTF-8 name on Linux ("QÄÖ47" gives "Qäö47" on both).
  static AnsiString TitleFromExecutable(const AnsiString& Path);

  // The backend's own state for the application, defined in the backend.
  struct Native;
  Native* NativeHandle() const { return native_.Get(); }

 private:
  friend class TForm;
  void FormDestroyed(TForm* Form);

  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  AnsiString title_;
  // Made by Initialize.
  qm47::vcl::NativePart<TApplication> native_;
};

// Instantiated by the backend, where TApplication::Native is known.
extern template class qm47::vcl::NativePart<TApplication>;

// The one application object.
extern TApplication Application;
