#pragma once
// The class library the program is written against.

#include "classes.h"
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "system.h"
