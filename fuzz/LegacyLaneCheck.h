#pragma once

#include "TextConverter.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace morvelle
{

// Where the converter has a lane for legacy streams, checks that GBK, GB18030 and Big5 streams
// come out the same through it as through UTF-8 (the same bytes, or the same error at the same
// offset), in one go and in blocks: the text `utf8` in each encoding, and `raw` read as each.
// Returns an empty string when all holds, else what differs.
QString checkLegacyLane(const std::shared_ptr<const TextConverter> &converter, QByteArrayView utf8,
                        QByteArrayView raw);

// Whether the converter has a lane from one legacy encoding to another.
bool hasLegacyLane(const std::shared_ptr<const TextConverter> &converter, const QString &input,
                   const QString &output);
// The text in the encoding, with what it cannot hold left out.
QByteArray encodableIn(const QString &text, const QString &encoding);

} // namespace morvelle
