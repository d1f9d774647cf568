/*
 * Resolves encoding names against one fixed table and answers what follows from the family and
 * byte order found there. A lookup by any accepted spelling gives an Encoding with the table's own
 * spelling, so equal encodings compare equal however they were named. An order left to the mark is
 * made definite by definiteAfter(), which relies on withByteOrder(). Separately, badSequence()
 * measures how many bytes an invalid sequence spans and whether more input could lengthen it.
 */
#include "Encoding.h"

#include "Utf8Lead.h"

#include <array>
#include <stdexcept>

namespace morvelle
{

namespace
{

struct KnownEncoding {
    const char *name;
    Encoding::Family family;
    // For families without 16-bit or 32-bit units the order means nothing, yet it takes part in
    // operator==, so utf8() must repeat the value of its row.
    Encoding::ByteOrder byteOrder;
    std::initializer_list<const char *> otherNames;
};

using Family = Encoding::Family;
using Order = Encoding::ByteOrder;

// GB2312 and EUC-CN are read and written as GBK, their superset, as web browsers do.
const std::array<KnownEncoding, 10> kEncodings = {{
    {"UTF-8", Family::Utf8, Order::BigEndian, {"UTF8"}},
    {"UTF-16", Family::Utf16, Order::FromMark, {"UTF16"}},
    {"UTF-16LE", Family::Utf16, Order::LittleEndian, {"UTF16LE"}},
    {"UTF-16BE", Family::Utf16, Order::BigEndian, {"UTF16BE"}},
    {"UTF-32", Family::Utf32, Order::FromMark, {"UTF32"}},
    {"UTF-32LE", Family::Utf32, Order::LittleEndian, {"UTF32LE"}},
    {"UTF-32BE", Family::Utf32, Order::BigEndian, {"UTF32BE"}},
    {"GBK", Family::Gbk, Order::BigEndian, {"CP936", "MS936", "windows-936", "GB2312", "EUC-CN"}},
    {"GB18030", Family::Gb18030, Order::BigEndian, {"GB-18030"}},
    {"Big5", Family::Big5, Order::BigEndian, {"Big-5", "csBig5"}},
}};

bool sameName(QStringView given, const char *known)
{
    return given.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<Encoding> Encoding::find(QStringView name)
{
    for (const KnownEncoding &known : kEncodings) {
        bool matches = sameName(name, known.name);
        for (const char *other : known.otherNames)
            matches = matches || sameName(name, other);
        if (matches)
            return Encoding(QString::fromLatin1(known.name), known.family, known.byteOrder);
    }
    return std::nullopt;
}

Encoding Encoding::fromName(QStringView name)
{
    if (std::optional<Encoding> encoding = find(name))
        return *encoding;
    throw std::invalid_argument("unknown encoding: " + name.toString().toStdString());
}

Encoding Encoding::utf8()
{
    return Encoding(QStringLiteral("UTF-8"), Family::Utf8, Order::BigEndian);
}

QStringList Encoding::names()
{
    QStringList names;
    for (const KnownEncoding &known : kEncodings)
        names.append(QString::fromLatin1(known.name));
    return names;
}

int Encoding::unitWidth() const
{
    return m_family == Family::Utf16 ? 2 : m_family == Family::Utf32 ? 4 : 0;
}

Encoding Encoding::withByteOrder(ByteOrder order) const
{
    if (unitWidth() == 0 || order == ByteOrder::FromMark)
        return *this;
    // The name is rebuilt in the table's spelling, so UTF-16 made LittleEndian equals
    // find("UTF-16LE").
    const QString base =
        m_family == Family::Utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-32");
    const QString suffix =
        order == ByteOrder::LittleEndian ? QStringLiteral("LE") : QStringLiteral("BE");
    return Encoding(base + suffix, m_family, order);
}

Encoding Encoding::definiteAfter(const Encoding &input) const
{
    if (m_byteOrder != ByteOrder::FromMark)
        return *this;
    // UTF-16 after UTF-32LE becomes UTF-16LE; after GBK, or after UTF-16 ordered by its mark, it
    // becomes UTF-16BE.
    const bool inputOrdered = input.unitWidth() > 0 && input.byteOrder() != ByteOrder::FromMark;
    return withByteOrder(inputOrdered ? input.byteOrder() : ByteOrder::BigEndian);
}

QByteArray Encoding::qtName() const
{
    return m_name.toLatin1();
}

QByteArray Encoding::badSequence(QByteArrayView from, bool *cutShort) const
{
    if (cutShort)
        *cutShort = from.isEmpty();
    if (from.isEmpty())
        return {};
    const auto lead = uchar(from[0]);
    qsizetype length = 1;
    switch (m_family) {
    case Family::Utf8: {
        // At least one byte is wanted whatever leadRule() gives, so a non-empty `from` never
        // yields an empty sequence.
        const int wanted = lead < 0x80 ? 1 : std::max(1, utf8::leadRule(lead).length);
        // Stops at the first byte that is no continuation: with three wanted, E4 B8 41 gives E4 B8
        // and is not cut short, while E4 B8 with nothing after it is.
        while (length < wanted && length < from.size() && (uchar(from[length]) & 0xC0) == 0x80)
            ++length;
        if (cutShort)
            *cutShort = length < wanted && length == from.size();
        return from.first(length).toByteArray();
    }
    case Family::Utf16:
    case Family::Utf32:
        length = unitWidth();
        break;
    case Family::Gb18030:
        length = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
        // 81 30 asks for four bytes, 81 40 stays at two.
        if (length == 2 && from.size() >= 2 && uchar(from[1]) >= 0x30 && uchar(from[1]) <= 0x39)
            length = 4;
        // A four-byte form is known by its second byte.
        if (cutShort && length == 2 && from.size() == 1)
            *cutShort = true;
        break;
    case Family::Gbk:
    case Family::Big5:
        length = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
        break;
    }
    // `length` is still what the lead asks for, not yet clamped: in GBK a lone 81 wants two bytes,
    // has one, and so is cut short.
    if (cutShort && length > from.size())
        *cutShort = true;
    return from.first(std::min(length, from.size())).toByteArray();
}

} // namespace morvelle
