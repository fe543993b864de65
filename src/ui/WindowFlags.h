// The frame every window of the program asks for: a top-level window with a
// title, the system menu and the close, minimise and maximise buttons.
// Used by every window's constructor; a constant, so any thread.
#pragma once

#include <Qt>

inline constexpr Qt::WindowFlags kWindowFrame = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                                | Qt::WindowMaximizeButtonHint;
