// press(): a test presses a button as a user does, once the program shows it
// may: it waits (with waitFor's patience) until the button is enabled, then
// clicks it.  A failure, and nothing pressed, when it never becomes enabled:
// the failure names the button and its window, so that a test's message says
// which press the program never allowed.  Header-only; main thread.
#pragma once

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace testsupport {

[[nodiscard]] inline ::testing::AssertionResult press(QAbstractButton *button)
{
    if (!button)
        return ::testing::AssertionFailure() << "no button to press";
    if (!waitFor([button] { return button->isEnabled(); }))
        return ::testing::AssertionFailure() << "\"" << button->text().toStdString() << "\" ("
                                             << button->objectName().toStdString() << ") in \""
                                             << button->window()->windowTitle().toStdString()
                                             << "\" stayed disabled";
    button->click();
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
