#include "LatticeLexicon.h"

#include "LatticeWords.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace morvelle::phrase
{

namespace
{

void collectKeys(const DictionaryTree &tree, QSet<QByteArray> &keys)
{
    if (!tree.isGroup()) {
        for (qsizetype k = 0; k < tree.lexicon->size(); ++k)
            keys.insert(tree.lexicon->key(k).toByteArray());
        return;
    }
    for (const DictionaryTree &child : tree.children)
        collectKeys(child, keys);
}

// A word that occurs `frequency` times in `total` costs what its probability's negative log
// says, plus the cost of being one word more.
std::uint32_t costOf(double frequency, double total, double wordCost, double bonus = 0)
{
    const double nats = wordCost + std::log(total / std::max(frequency, 0.5)) - bonus;
    return std::uint32_t(std::lround(std::max(0.0, nats) * lattice::kCostScale));
}

QByteArray valueBytes(lattice::WordCost word)
{
    const char32_t value = lattice::valueOf(word);
    return QString::fromUcs4(&value, 1).toUtf8();
}

// Whether a phrase of two characters or more lies within the word, short of the whole: the
// chain would convert that phrase inside the word anyway, so reading the word as one gives it no
// protection, and the lattice had better weigh the phrase against the word's other parts.
bool holdsPhrase(const QByteArray &word, const QSet<QByteArray> &phraseKeys)
{
    const QList<uint> characters = QString::fromUtf8(word).toUcs4();
    for (qsizetype from = 0; from < characters.size(); ++from) {
        for (qsizetype length = 2; from + length <= characters.size(); ++length) {
            if (length == characters.size())
                continue;
            const QByteArray part =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.data()) + from,
                                  length)
                    .toUtf8();
            if (phraseKeys.contains(part))
                return true;
        }
    }
    return false;
}

} // namespace

LatticeLexicon buildLatticeLexicon(const DictionaryTree *phrases, const LatticeSettings &settings)
{
    QSet<QByteArray> phraseKeys;
    if (phrases)
        collectKeys(*phrases, phraseKeys);
    QHash<QByteArray, double> frequencies;
    double total = 0;
    const Lexicon &vocabulary = *settings.vocabulary;
    for (qsizetype k = 0; k < vocabulary.size(); ++k) {
        const double frequency = vocabulary.value(k, 0).toDouble();
        frequencies.insert(vocabulary.key(k).toByteArray(), frequency);
        total += frequency;
    }
    total = std::max(total, 1.0);
    const QList<uint> numerals = settings.numerals.toUcs4();
    const auto isNumber = [&](const QByteArray &word) {
        const QList<uint> characters = QString::fromUtf8(word).toUcs4();
        return characters.size() > 1 &&
               std::all_of(characters.cbegin(), characters.cend(),
                           [&](uint character) { return numerals.contains(character); });
    };
    std::vector<LexiconEntry> words;
    words.reserve(std::size_t(frequencies.size() + phraseKeys.size()));
    for (auto word = frequencies.cbegin(); word != frequencies.cend(); ++word) {
        const bool phrase = phraseKeys.contains(word.key());
        if (!phrase && (*word < settings.leastFrequency || holdsPhrase(word.key(), phraseKeys) ||
                        isNumber(word.key())))
            continue;
        words.push_back({word.key(),
                         {valueBytes({costOf(*word, total, settings.wordCost,
                                             phrase ? settings.phraseBonus : 0),
                                      phrase})}});
    }
    const std::uint32_t phraseCost =
        costOf(settings.phraseFrequency, total, settings.wordCost, settings.phraseBonus);
    for (const QByteArray &key : phraseKeys) {
        if (!frequencies.contains(key))
            words.push_back({key, {valueBytes({phraseCost, true})}});
    }
    return {std::make_shared<const Lexicon>(std::move(words)),
            costOf(0.5, total, settings.wordCost)};
}

} // namespace morvelle::phrase
