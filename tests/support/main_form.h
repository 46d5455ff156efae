#pragma once
// The program's main form, made as its entry makes it (app/QM47.cpp):
// Application.Initialize, then Application.CreateForm. The test owns it,
// and frees it when it is done.

#include <memory>

#include "qm47u1.h"

namespace qm47::test {

inline std::unique_ptr<TQM47f1> CreateMainForm() {
  Application.Initialize();
  TQM47f1* form = nullptr;
  Application.CreateForm(form);
  return std::unique_ptr<TQM47f1>(form);
}

}  // namespace qm47::test
