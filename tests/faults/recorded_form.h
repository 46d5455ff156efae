#pragma once
// The program's main form, created as the program creates it, over the real
// file calls. Its message boxes go to the call log and return at once, as
// if dismissed.

#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "main_form.h"
#include "qm47u1.h"

namespace qm47::test {

inline const std::vector<std::string> kNoMessage;
inline const std::vector<std::string> kUnableToSend{"Unable to send"};

class RecordedForm {
 public:
  RecordedForm() : owned_(CreateMainForm()) {}

  TQM47f1* operator->() const { return owned_.get(); }

  // A click as the window dispatches it; the message boxes it brought up.
  static std::vector<std::string> Click(TButton* button) {
    CallLog().clear();
    button->Click();
    return Messages();
  }

 private:
  std::unique_ptr<TQM47f1> owned_;
};

}  // namespace qm47::test
