// The main form's window description.

#include "qm47u1.h"

// In columns, as a form designer lays the form out: kept by hand.
// clang-format off
const TWindowDescription<TQM47f1, 5> TQM47f1::WindowDescription = {
    {"QM47f1", "QM47f1", 196, 578, 308, 210, TColor::clBtnFace,
     {"MS Sans Serif", -11, TFontCharset::DEFAULT_CHARSET, TColor::clWindowText},
     /*PixelsPerInch*/ 96, /*TextHeight*/ 13, /*OldCreateOrder*/ false},
    {
        // Name                Caption              Left Top Width Height Enabled TabOrder
        {"buSendX",           "buSendX",           8,   40, 75,  25,    false,  0,
         &TQM47f1::buSendX, &TQM47f1::buSendXClick},
        {"buSendY",           "buSendY",           8,   72, 75,  25,    false,  1,
         &TQM47f1::buSendY, &TQM47f1::buSendYClick},
        {"buCloseConnection", "buCloseConnection", 160, 8,  113, 25,    false,  2,
         &TQM47f1::buCloseConnection, &TQM47f1::buCloseConnectionClick},
        {"buQuit",            "buQuit",            160, 72, 75,  25,    true,   3,
         &TQM47f1::buQuit, &TQM47f1::buQuitClick},
        {"buOpenConnection",  "buOpenConnection",  8,   8,  129, 25,    true,   4,
         &TQM47f1::buOpenConnection, &TQM47f1::buOpenConnectionClick},
    },
};
// clang-format on
