/*
 * Checks dictionary entries and puts them in key order. The fault check returns a message for the
 * first problem it meets, or an empty string, and leaves raising the error to its caller. The
 * constructor runs no such check, so entries have to pass it beforehand.
 */
#include "Lexicon.h"

#include "Utf8Validation.h"

#include <algorithm>

namespace morvelle::phrase
{

namespace
{

constexpr qsizetype kLongestText = 0xFFFF;

QString faultInText(const QByteArray &text, const char *what)
{
    // NUL is itself valid UTF-8, so the validation below would let it through.
    if (text.contains('\0'))
        return QStringLiteral("%1 contains a NUL byte").arg(QLatin1String(what));
    if (!isValidUtf8(text))
        return QStringLiteral("%1 is not valid UTF-8").arg(QLatin1String(what));
    if (text.size() > kLongestText)
        return QStringLiteral("%1 is longer than %2 bytes")
            .arg(QLatin1String(what))
            .arg(kLongestText);
    return {};
}

} // namespace

QString Lexicon::faultIn(const LexiconEntry &entry)
{
    if (entry.key.isEmpty())
        return QStringLiteral("empty key");
    // The key is checked before the values because the later messages quote it as text.
    if (QString fault = faultInText(entry.key, "key"); !fault.isEmpty())
        return fault;
    if (entry.values.empty())
        return QStringLiteral("key \"%1\" has no value").arg(QString::fromUtf8(entry.key));
    if (qsizetype(entry.values.size()) > kLongestText)
        return QStringLiteral("key \"%1\" has more than %2 values")
            .arg(QString::fromUtf8(entry.key))
            .arg(kLongestText);
    for (const QByteArray &value : entry.values) {
        if (QString fault = faultInText(value, "value"); !fault.isEmpty())
            return QStringLiteral("key \"%1\": %2").arg(QString::fromUtf8(entry.key), fault);
    }
    return {};
}

Lexicon::Lexicon(std::vector<LexiconEntry> entries) : m_entries(std::move(entries))
{
    // Equal keys would both stay, in their input order; nothing here merges them.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const LexiconEntry &a, const LexiconEntry &b) { return a.key < b.key; });
}

} // namespace morvelle::phrase
