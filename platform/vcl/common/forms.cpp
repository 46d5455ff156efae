#include "forms.h"

#include <algorithm>

#include "letter_case.h"

void TForm::SetColor(TColor color) {
  color_ = color;
  NativeColorChanged();
}

void TForm::SetFont(const TFontDescription& font) {
  font_ = font;
  NativeFontChanged();
}

void TForm::SetDesignResolution(int pixelsPerInch, int textHeight) {
  pixelsPerInch_ = pixelsPerInch;
  textHeight_ = textHeight;
}

std::vector<TButton*> TForm::TabOrderList() const {
  std::vector<TButton*> ordered = buttons_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TButton* a, const TButton* b) { return a->TabOrder() < b->TabOrder(); });
  return ordered;
}

void TForm::Close() {
  if (Application.MainForm() == this) Application.Terminate();
}

void TForm::AddButton(TButton* button) { buttons_.push_back(button); }

void TForm::RemoveButton(TButton* button) {
  buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
}

void ApplyFormProperties(TForm& form, const TFormProperties& properties) {
  form.SetName(properties.Name);
  form.SetCaption(properties.Caption);
  form.SetDesignResolution(properties.PixelsPerInch, properties.TextHeight);
  form.SetColor(properties.Color);
  form.SetFont(properties.Font);
  form.SetBounds(properties.Left, properties.Top, properties.Width, properties.Height);
}

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

AnsiString TApplication::TitleFromExecutable(const AnsiString& path) {
  AnsiString name = path.substr(qm47::vcl::FileNameStart(path));
  const auto extension = name.rfind('.');
  if (extension != AnsiString::npos && extension > 0) name.erase(extension);
  return qm47::vcl::LowerCaseAfterTheFirstCharacter(name);
}

TForm::TForm(TComponent* owner) : TControl(owner), native_(*this) {}

// The buttons go first, while the window they sit in still exists.
TForm::~TForm() {
  DestroyComponents();
  Application.FormDestroyed(this);
}

TApplication::TApplication() : TComponent(nullptr) {}

// The forms go before the platform's application object does.
TApplication::~TApplication() { DestroyComponents(); }

TApplication Application;
