// Texts between the engine's CString and the widgets' QString, and names shown on one line: a name may hold line
// breaks or run to thousands of characters, and a list row or label shows it as one elided line.

#pragma once

#include "CString.h"

#include <QFontMetrics>
#include <QString>

namespace PaneTexts {

inline QString toQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

inline CString toCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

// Every line break (CR, LF, the Unicode line and paragraph separators) becomes a blank.
inline QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& character : line)
        if ((character == u'\n') || (character == u'\r') || (character == QChar::LineSeparator) ||
            (character == QChar::ParagraphSeparator))
            character = u' ';
    return line;
}

inline QString oneLine(const CString& text)
{
    return oneLine(toQString(text));
}

inline QString elidedLine(const QString& text, const QFontMetrics& metrics, int width)
{
    return metrics.elidedText(oneLine(text), Qt::ElideRight, width);
}

} // namespace PaneTexts
