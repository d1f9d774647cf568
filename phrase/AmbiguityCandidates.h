#pragma once

#include "PipelineConversion.h"
#include "Utf16Text.h"

#include <QSet>
#include <QStringList>

namespace morvelle::phrase
{

// The texts an ambiguous piece could have become: first what it became, then, for every match
// in it whose entry has alternatives, what the piece becomes when that match takes one of them
// instead and the later stages convert the result; each text once. `source` is the piece's
// normalized text, which every chain stage walks apart from its neighbours (the piece's ends
// are boundaries of every walk).
template <typename Codec>
QStringList ambiguityCandidates(const StagePipeline &pipeline, const typename Codec::Unit *source,
                                qsizetype length)
{
    using Unit = typename Codec::Unit;
    const auto text = [](const UnitBuffer<Unit> &buffer) {
        if constexpr (sizeof(Unit) == 1)
            return utf16Of(QByteArrayView(buffer.data(), buffer.size()));
        else
            return QString(reinterpret_cast<const QChar *>(buffer.data()), buffer.size());
    };
    PipelineConversion<Codec> conversion(pipeline);
    QStringList candidates;
    QSet<QString> seen;
    auto add = [&](const UnitBuffer<Unit> &buffer) {
        const QString candidate = text(buffer);
        if (!seen.contains(candidate)) {
            seen.insert(candidate);
            candidates.push_back(candidate);
        }
    };
    UnitBuffer<Unit> chosen;
    conversion.convertSegment(source, source + length, chosen);
    add(chosen);

    UnitBuffer<Unit> current;
    current.append(source, length);
    for (std::size_t stage = 0; stage < pipeline.chain.size(); ++stage) {
        const StageTable &table = pipeline.chain[stage];
        UnitBuffer<Unit> next;
        struct Step {
            qsizetype outputStart;
            qsizetype outputLength;
            format::Entry entry;
        };
        std::vector<Step> alternatives;
        struct Visitor {
            const StageTable &table;
            UnitBuffer<Unit> &next;
            std::vector<Step> &alternatives;
            void step(const Unit *at, const WalkStep &step)
            {
                const qsizetype before = next.size();
                if (step.entry == format::kNone) {
                    next.append(at, step.length);
                    return;
                }
                const format::Entry entry = table.entry(step.entry);
                Codec::appendValue(table, entry.value, next);
                if (entry.alternativeCount > 0)
                    alternatives.push_back({before, next.size() - before, entry});
            }
        } visitor{table, next, alternatives};
        walkStageByStep<Codec>(table, current.data(), current.data() + current.size(), visitor);
        for (const Step &step : alternatives) {
            for (std::uint32_t k = 0; k < step.entry.alternativeCount; ++k) {
                UnitBuffer<Unit> variant;
                variant.append(next.data(), step.outputStart);
                Codec::appendValue(table, table.alternative(step.entry, k), variant);
                const qsizetype after = step.outputStart + step.outputLength;
                variant.append(next.data() + after, next.size() - after);
                UnitBuffer<Unit> converted;
                conversion.convertSegment(variant.data(), variant.data() + variant.size(),
                                          converted, stage + 1);
                add(converted);
            }
        }
        current = std::move(next);
    }
    return candidates;
}

} // namespace morvelle::phrase
