/*
 * Keeps the process-wide choice of str path and names the encoding of wide str units.
 */
#include "StrPath.h"

#include <QSysInfo>
#include <atomic>

namespace
{
// Relaxed access is enough, since no other data is published through the flag.
std::atomic<bool> plain{false};
}

bool plainStrPath()
{
    return plain.load(std::memory_order_relaxed);
}

void usePlainStrPath(bool value)
{
    plain.store(value, std::memory_order_relaxed);
}

morvelle::Encoding unitEncoding(int kind)
{
    using morvelle::Encoding;
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (kind == PyUnicode_2BYTE_KIND)
        return Encoding::fromName(little ? u"UTF-16LE" : u"UTF-16BE");
    return Encoding::fromName(little ? u"UTF-32LE" : u"UTF-32BE");
}
