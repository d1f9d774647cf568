#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace morvelle
{

// A text encoding the converter reads and writes, resolved once from its name. Only encodings
// whose every byte is known to survive the converter are offered; their usual other names are
// accepted too, matched whole and regardless of case.
class Encoding
{
public:
    enum class Family { Utf8, Utf16, Utf32, Gbk, Gb18030, Big5 };
    enum class ByteOrder { FromMark, LittleEndian, BigEndian }; // FromMark: UTF-16, UTF-32

    static std::optional<Encoding> find(QStringView name);
    // Throws std::invalid_argument for a name that is not one of them.
    static Encoding fromName(QStringView name);
    static Encoding utf8();
    // The names to offer a user, one for each encoding.
    static QStringList names();

    // The usual spelling ("utf8" gives "UTF-8"), for messages.
    const QString &name() const { return m_name; }
    Family family() const { return m_family; }
    ByteOrder byteOrder() const { return m_byteOrder; }
    bool isUtf8() const { return m_family == Family::Utf8; }
    // Bytes a UTF-16 or UTF-32 character unit takes (2 or 4); 0 for the others.
    // The bytes of an invalid sequence that starts `from`, for messages: a UTF-8 lead and the
    // continuation bytes it takes, a legacy lead and its trail (four bytes for GB18030's long
    // form), a UTF-16 or UTF-32 unit; at most what there is. `cutShort`, when given, tells
    // whether `from` ended before the sequence could.
    QByteArray badSequence(QByteArrayView from, bool *cutShort = nullptr) const;
    int unitWidth() const;
    // Whether the encoding can write a byte order mark (GBK and Big5 cannot).
    bool canWriteByteOrderMark() const
    {
        return m_family != Family::Gbk && m_family != Family::Big5;
    }
    // The same encoding in a definite byte order: UTF-16 as UTF-16LE, say. Others stay as they are.
    Encoding withByteOrder(ByteOrder order) const;
    // As an output written from `input`: UTF-16 and UTF-32 without a stated byte order keep the
    // input's (where it has one), or are big-endian. Others stay as they are.
    Encoding definiteAfter(const Encoding &input) const;
    // The name Qt's QStringDecoder and QStringEncoder know it by.
    QByteArray qtName() const;

    bool operator==(const Encoding &other) const = default;

private:
    Encoding(QString name, Family family, ByteOrder byteOrder)
        : m_name(std::move(name)), m_family(family), m_byteOrder(byteOrder)
    {
    }

    QString m_name;
    Family m_family;
    ByteOrder m_byteOrder;
};

} // namespace morvelle
