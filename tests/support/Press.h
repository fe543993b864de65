// press(): a test presses a button as a user does, once the program shows it
// may: it waits (with waitFor's patience) until the button is enabled, then
// clicks it.  False, and nothing pressed, when it never becomes enabled.
// Header-only; main thread.
#pragma once

#include "WaitFor.h"

#include <QAbstractButton>

namespace testsupport {

[[nodiscard]] inline bool press(QAbstractButton *button)
{
    if (!button || !waitFor([button] { return button->isEnabled(); }))
        return false;
    button->click();
    return true;
}

} // namespace testsupport
