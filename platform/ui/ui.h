#pragma once
// The window system of the platform layer, in one include: windows and
// classes, the message queue, painting, scroll bars, system metrics,
// message boxes and pop-up menus, and the headless test driver.
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_scroll.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_window.h"
