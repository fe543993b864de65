/*
 * Each function rewrites a copy of the text with QString::replace and returns that copy, leaving
 * the argument unchanged.
 */
#include "model/PlainText.h"

namespace PlainText {

QString windowTitle(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return out;
}

QString asRichText(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // This runs after toHtmlEscaped(); if blanks were replaced first, the '&' of each inserted
    // "&nbsp;" would be escaped again.
    out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return out;
}

} // namespace PlainText
