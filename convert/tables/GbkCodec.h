#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace morvelle
{

// The only place that knows how dictionary bytes are encoded. A Qt build without ICU
// (possible on Windows) can swap in the system's code page 936 conversion here.
std::optional<QString> decodeGbk(QByteArrayView bytes);
std::optional<QByteArray> encodeGbk(QStringView text);

} // namespace morvelle
