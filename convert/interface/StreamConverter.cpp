#include "StreamConverter.h"

#include "PathFor.h"

#include <algorithm>

namespace morvelle
{

namespace
{

constexpr qsizetype kHeadSize = 64 * 1024;

} // namespace

StreamConverter::StreamConverter(std::shared_ptr<const TextConverter> converter,
                                 const Encoding &input, const Encoding &output)
{
    ChosenPath chosen = pathFor(std::move(converter), input, output);
    m_path = std::move(chosen.path);
    m_route = chosen.route;
}

void StreamConverter::convert(QByteArrayView block, QByteArray &out)
{
    if (m_head.size() < kHeadSize)
        m_head.append(block.first(std::min(block.size(), kHeadSize - m_head.size())));
    m_path->convert(block, false, out);
}

void StreamConverter::finish(QByteArray &out)
{
    m_path->convert(QByteArrayView(), true, out);
}

QByteArray convertBytes(QByteArrayView bytes, std::shared_ptr<const TextConverter> converter,
                        const Encoding &input, const Encoding &output)
{
    StreamConverter stream(std::move(converter), input, output);
    QByteArray out;
    stream.convert(bytes, out);
    stream.finish(out);
    return out;
}

} // namespace morvelle
