#pragma once
// Every suite of the cases both builds share, for a test program to run over
// its own build in one line (shared_cases_test.cpp in tests/e2e and in
// tests/e2e-wine, wayland_test.cpp).

#include <gtest/gtest.h>

#include "ending_cases.h"
#include "keyboard_cases.h"
#include "placement_cases.h"
#include "row_name.h"
#include "sending_cases.h"

// Sending, the keyboard and ending: what the program does on every desktop,
// with its tests named `build`/Suite.Case/..., over the sessions of `maker`
// (a SessionMaker).
#define QM47_INSTANTIATE_CASES_OF_EVERY_DESKTOP(build, maker)                                                      \
  INSTANTIATE_TEST_SUITE_P(build, Sending, testing::Values(maker), RowName());                                     \
  INSTANTIATE_TEST_SUITE_P(build, Keyboard, testing::Values(maker), RowName());                                    \
  INSTANTIATE_TEST_SUITE_P(build, KeyAtStart,                                                                      \
                           testing::Combine(testing::Values(maker), testing::ValuesIn(kPressingKeys)), RowName()); \
  INSTANTIATE_TEST_SUITE_P(build, EndsWhenAsked,                                                                   \
                           testing::Combine(testing::Values(maker), testing::ValuesIn(kAsksToEnd)), RowName())

// Every suite: those above and, on an X server with no window manager, where
// the program itself places its window.
#define QM47_INSTANTIATE_SHARED_CASES(build, maker)                                                                    \
  QM47_INSTANTIATE_CASES_OF_EVERY_DESKTOP(build, maker);                                                               \
  INSTANTIATE_TEST_SUITE_P(build, MainWindowOn, testing::Combine(testing::Values(maker), testing::ValuesIn(kScreens)), \
                           RowName())
