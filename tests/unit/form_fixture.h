#pragma once
// A main form built from its window description, over the recording file API
// and class library.

#include <gtest/gtest.h>

#include <memory>

#include "call_log.h"
#include "fake_winfile.h"
#include "main_form.h"
#include "qm47u1.h"

namespace qm47::test {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakePlatform();
    owned = CreateMainForm();
    form = owned.get();
  }

  // What a click on the button does, as the window dispatches it.
  static void Click(TButton* button) { button->Click(); }

  TQM47f1* form = nullptr;
  std::unique_ptr<TQM47f1> owned;
};

}  // namespace qm47::test
