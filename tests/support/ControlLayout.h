// What window tests check of a window's controls in place of restating each
// control's rectangle.  controlsFitWithoutOverlap(): every control shown in a
// container (its direct child widgets that are not hidden) lies wholly inside
// it, and no two of them overlap; a container with no control fails, so the
// check cannot pass by looking at nothing.  tabOrderFrom(): the names of the
// controls the Tab key visits, in order, from a given one.  Header-only; main
// thread only.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline std::string describeControl(const QWidget *w)
{
    const QRect r = w->geometry();
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name.toStdString() + " at (" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ") "
           + std::to_string(r.width()) + " x " + std::to_string(r.height());
}

inline ::testing::AssertionResult controlsFitWithoutOverlap(const QWidget *container)
{
    QList<const QWidget *> controls;
    for (const QObject *child : container->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (w && !w->isWindow() && !w->isHidden())
            controls.append(w);
    }
    if (controls.isEmpty())
        return ::testing::AssertionFailure() << "no control shown in " << describeControl(container);

    const QRect area = container->rect();
    std::string faults;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (!area.contains(controls[i]->geometry()))
            faults += "\n  " + describeControl(controls[i]) + " reaches outside its " + std::to_string(area.width())
                      + " x " + std::to_string(area.height()) + " container";
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults += "\n  " + describeControl(controls[i]) + " overlaps " + describeControl(controls[j]);
    }
    if (!faults.empty())
        return ::testing::AssertionFailure() << controls.size() << " controls:" << faults;
    return ::testing::AssertionSuccess();
}

// Object names of the controls Tab reaches from `first` (itself included) in
// its window, in order, until the chain comes round to `first` again.
inline QStringList tabOrderFrom(QWidget *first)
{
    QStringList names;
    QWidget *w = first;
    do {
        if (w->window() == first->window() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(first->window()))
            names.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w && w != first && names.size() <= 1000);
    return names;
}

} // namespace testsupport
