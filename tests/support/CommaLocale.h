// The locale of a listener who writes a decimal comma: the C library's
// de_DE.UTF-8 and Qt's default locale German, for the life of the object; the
// previous ones come back when it ends.  ok() is false when de_DE.UTF-8 is not
// generated on this machine (then nothing was changed).  Test thread only.
#pragma once

#include <QLocale>

#include <clocale>
#include <string>

class ScopedCommaLocale {
public:
    ScopedCommaLocale() : m_previousC(std::setlocale(LC_ALL, nullptr))
    {
        m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (m_ok)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~ScopedCommaLocale()
    {
        if (!m_ok)
            return;
        std::setlocale(LC_ALL, m_previousC.c_str());
        QLocale::setDefault(m_previousQt);
    }
    ScopedCommaLocale(const ScopedCommaLocale &) = delete;
    ScopedCommaLocale &operator=(const ScopedCommaLocale &) = delete;

    bool ok() const { return m_ok; }

private:
    std::string m_previousC;
    QLocale m_previousQt;
    bool m_ok = false;
};
