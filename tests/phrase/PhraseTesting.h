#pragma once

// What the phrase tests share: whole and streamed conversions as a caller of the converter
// interface makes them, and where the fixtures are.

#include "TextConverter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace phrase_testing
{

inline QString fixture(const QString &name)
{
    return QStringLiteral(MORVELLE_PHRASE_FIXTURES "/") + name;
}

inline QByteArray readFixture(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(name));
    return file.readAll();
}

inline QByteArray convertUtf8(const morvelle::TextConverter &converter, const QByteArray &text)
{
    QByteArray out;
    converter.convertUtf8(text, true, out);
    return out;
}

inline QString convertUtf16(const morvelle::TextConverter &converter, const QString &text)
{
    QString out;
    converter.convertUtf16(text, true, out);
    return out;
}

// Offers the text in pieces ending at each of `cuts` (then the rest), each with what the
// converter left of the one before, as a stream converter does.
template <typename Text, typename Convert>
Text convertInPieces(const Text &text, const std::vector<qsizetype> &cuts, Convert convert)
{
    Text out;
    Text held;
    qsizetype from = 0;
    std::vector<qsizetype> ends = cuts;
    ends.push_back(text.size());
    for (const qsizetype end : ends) {
        held += text.mid(from, end - from);
        from = end;
        const bool atEnd = end == text.size();
        const qsizetype consumed = convert(held, atEnd, out);
        held.remove(0, consumed);
    }
    return out;
}

inline QByteArray streamUtf8(const morvelle::TextConverter &converter, const QByteArray &text,
                             const std::vector<qsizetype> &cuts)
{
    return convertInPieces(text, cuts, [&](const QByteArray &held, bool atEnd, QByteArray &out) {
        return converter.convertUtf8(held, atEnd, out).consumed;
    });
}

inline QString streamUtf16(const morvelle::TextConverter &converter, const QString &text,
                           const std::vector<qsizetype> &cuts)
{
    return convertInPieces(text, cuts, [&](const QString &held, bool atEnd, QString &out) {
        return converter.convertUtf16(held, atEnd, out).consumed;
    });
}

} // namespace phrase_testing
