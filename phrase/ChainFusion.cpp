#include "ChainFusion.h"

#include "PipelineConversion.h"
#include "StageTableBuilder.h"
#include "Utf8Encoding.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace morvelle::phrase
{

namespace
{

// Past this many characters a key of the second stage lifts to, the chain is not fused: its
// first stage would be one of many characters to one.
constexpr std::size_t kMostLiftedKeys = 4096;

QByteArray utf8Of(char32_t codePoint)
{
    uchar bytes[4];
    const uchar *end = utf8::encode(codePoint, bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes), end - bytes);
}

std::u32string codePointsOf(QByteArrayView utf8)
{
    std::u32string codePoints;
    for (qsizetype at = 0; at < utf8.size();) {
        const auto character = Utf8Codec::decode(utf8.data() + at, utf8.data() + utf8.size());
        codePoints.push_back(character.codePoint);
        at += character.length;
    }
    return codePoints;
}

// Calls visit(codePoint, node) for every character a key of the stage begins with.
template <typename Visit> void forEachFirst(const StageTable &stage, Visit &&visit)
{
    for (std::uint32_t block = 0; block < format::kBlockCount; ++block) {
        if (!stage.keysStartIn(block))
            continue;
        for (char32_t codePoint = block << 8; codePoint < ((block + 1) << 8); ++codePoint) {
            format::Node node;
            if (stage.firstNode(codePoint, node))
                visit(codePoint, node);
        }
    }
}

// Whether the node, reached from its parent `at` along `codePoint`, or a node above it chooses a
// segmentation key: then every text through it starts a segment.
bool segmentationChild(const StageTable &segmentation, std::optional<format::Node> &at,
                       char32_t codePoint)
{
    format::Node child;
    if (!at || at->slotBits == 0 || !segmentation.child(*at, codePoint, child)) {
        at.reset();
        return false;
    }
    at = child;
    return (child.flags & format::kHasEntry) != 0;
}

// The two stages over a segment, by the general walks.
class ChainOutput
{
public:
    ChainOutput(const StageTable &first, const StageTable &second)
    {
        m_pipeline.chain = {first, second};
    }

    // From stage `first` on (0: both).
    QByteArray of(QByteArrayView text, std::size_t first = 0)
    {
        m_out.clear();
        m_conversion.convertSegment(text.data(), text.data() + text.size(), m_out, first);
        return QByteArray(m_out.data(), m_out.size());
    }

    const StageTable &second() const { return m_pipeline.chain[1]; }

private:
    StagePipeline m_pipeline;
    PipelineConversion<Utf8Codec> m_conversion{m_pipeline, false};
    UnitBuffer<char> m_out;
};

// A copy of a tree whose lexicons are made anew by `remake` (each once, however often it is
// in the tree), and nullopt where `remake` gives up.
using Remake = std::function<std::optional<Lexicon>(const Lexicon &)>;

std::optional<DictionaryTree>
mirror(const DictionaryTree &tree, const Remake &remake, bool onlyBetweenKeys,
       std::map<const Lexicon *, std::shared_ptr<const Lexicon>> &made)
{
    DictionaryTree copy{nullptr, tree.name, tree.policy, {}, onlyBetweenKeys};
    if (!tree.isGroup()) {
        auto &lexicon = made[tree.lexicon.get()];
        if (!lexicon) {
            std::optional<Lexicon> remade = remake(*tree.lexicon);
            if (!remade)
                return std::nullopt;
            lexicon = std::make_shared<const Lexicon>(std::move(*remade));
        }
        copy.lexicon = lexicon;
        return copy;
    }
    for (const DictionaryTree &child : tree.children) {
        std::optional<DictionaryTree> mirrored = mirror(child, remake, onlyBetweenKeys, made);
        if (!mirrored)
            return std::nullopt;
        copy.children.push_back(std::move(*mirrored));
    }
    return copy;
}

std::optional<DictionaryTree> mirror(const DictionaryTree &tree, const Remake &remake,
                                     bool onlyBetweenKeys)
{
    std::map<const Lexicon *, std::shared_ptr<const Lexicon>> made;
    return mirror(tree, remake, onlyBetweenKeys, made);
}

void forEachLeaf(const DictionaryTree &tree, const std::function<void(const Lexicon &)> &visit)
{
    if (!tree.isGroup()) {
        visit(*tree.lexicon);
        return;
    }
    for (const DictionaryTree &child : tree.children)
        forEachLeaf(child, visit);
}

// What the first stage makes of each character alone, and which characters it makes of each.
class FirstStageCharacters
{
public:
    explicit FirstStageCharacters(const StageTable &first)
    {
        forEachFirst(first, [&](char32_t codePoint, const format::Node &) {
            const QByteArray character = utf8Of(codePoint);
            UnitBuffer<char> out;
            convertStage<Utf8Codec>(first, character.data(), character.data() + character.size(),
                                    out);
            const std::u32string output = codePointsOf(QByteArrayView(out.data(), out.size()));
            m_outputs.emplace(codePoint, output);
            if (output.size() == 1 && output[0] != codePoint)
                m_madeFrom[output[0]].push_back(codePoint);
        });
    }

    // The characters whose output is not one character.
    template <typename Visit> void forEachUneven(Visit &&visit) const
    {
        for (const auto &[codePoint, output] : m_outputs) {
            if (output.size() != 1)
                visit(codePoint, output);
        }
    }

    // The characters the stage makes `codePoint` of.
    std::vector<char32_t> sourcesOf(char32_t codePoint) const
    {
        std::vector<char32_t> sources;
        const auto own = m_outputs.find(codePoint);
        if (own == m_outputs.end() || own->second == std::u32string(1, codePoint))
            sources.push_back(codePoint);
        if (const auto made = m_madeFrom.find(codePoint); made != m_madeFrom.end())
            sources.insert(sources.end(), made->second.begin(), made->second.end());
        return sources;
    }

private:
    std::unordered_map<char32_t, std::u32string> m_outputs;
    std::unordered_map<char32_t, std::vector<char32_t>> m_madeFrom;
};

// A phrase of the first stage that can match between segmentation keys (no segmentation key
// starts it), and its value.
struct FirstStagePhrase {
    std::u32string key;
    std::u32string value;
};

// Whether a segmentation key starts the text: then the segmentation matches wherever it is.
bool startsWithSegmentationKey(const StageTable &segmentation, const std::u32string &text)
{
    format::Node node;
    if (text.empty() || !segmentation.firstNode(text[0], node))
        return false;
    for (std::size_t k = 1; !(node.flags & format::kHasEntry); ++k) {
        format::Node child;
        if (k == text.size() || node.slotBits == 0 || !segmentation.child(node, text[k], child))
            return false;
        node = child;
    }
    return true;
}

bool isPhraseBetweenKeys(const StageTable &segmentation, const std::u32string &key)
{
    return key.size() >= 2 && !startsWithSegmentationKey(segmentation, key);
}

// The second stage's keys lifted to the text before the first stage: each key as every text the
// first stage makes it of character by character, with the key's value. And, so that the lane
// sees where a key of the second stage would reach into what a phrase of the first stage made
// (the lifted key then meets that phrase inside it, and the lane's check fails), each key's
// start lifted and followed by such a phrase whose value goes on as the key does.
class Lifter
{
public:
    Lifter(const FirstStageCharacters &characters, const std::vector<FirstStagePhrase> &phrases)
        : m_characters(characters)
    {
        for (const FirstStagePhrase &phrase : phrases) {
            if (!phrase.value.empty())
                m_phrasesByValueStart[phrase.value[0]].push_back(&phrase);
        }
    }

    std::optional<Lexicon> operator()(const Lexicon &lexicon) const
    {
        Lexicon::Builder builder;
        QSet<QByteArray> made;
        const auto add = [&](const QByteArray &key, QByteArrayView value) {
            if (made.contains(key))
                return;
            made.insert(key);
            builder.addEntry(builder.append(key), key.size());
            builder.addValue(builder.append(value), value.size());
        };
        for (qsizetype entry = 0; entry < lexicon.size(); ++entry) {
            const std::u32string key = codePointsOf(lexicon.key(entry));
            const QByteArrayView value = lexicon.value(entry, 0);
            std::vector<QByteArray> sources;
            if (!sourcesOf(key, sources))
                return std::nullopt;
            for (const QByteArray &source : sources)
                add(source, value);
            for (std::size_t split = 1; split < key.size(); ++split) {
                const std::u32string rest = key.substr(split);
                const auto phrases = m_phrasesByValueStart.find(rest[0]);
                if (phrases == m_phrasesByValueStart.end())
                    continue;
                std::vector<QByteArray> starts;
                if (!sourcesOf(key.substr(0, split), starts))
                    return std::nullopt;
                for (const FirstStagePhrase *phrase : phrases->second) {
                    const std::size_t common = std::min(rest.size(), phrase->value.size());
                    if (rest.compare(0, common, phrase->value, 0, common) != 0)
                        continue;
                    const QByteArray phraseKey = QString::fromStdU32String(phrase->key).toUtf8();
                    for (const QByteArray &start : starts)
                        add(start + phraseKey, value);
                }
            }
        }
        return std::move(builder).finish().lexicon;
    }

private:
    // Every text the first stage makes `text` of, a character at a time; false past the bound.
    bool sourcesOf(const std::u32string &text, std::vector<QByteArray> &sources) const
    {
        sources.assign(1, QByteArray());
        for (const char32_t codePoint : text) {
            const std::vector<char32_t> choices = m_characters.sourcesOf(codePoint);
            if (sources.size() * choices.size() > kMostLiftedKeys)
                return false;
            std::vector<QByteArray> longer;
            for (const QByteArray &source : sources) {
                for (const char32_t choice : choices)
                    longer.push_back(source + utf8Of(choice));
            }
            sources = std::move(longer);
        }
        return true;
    }

    const FirstStageCharacters &m_characters;
    std::unordered_map<char32_t, std::vector<const FirstStagePhrase *>> m_phrasesByValueStart;
};

// The first stage's phrases that can match between segmentation keys, of every leaf.
std::vector<FirstStagePhrase> phrasesBetweenKeys(const DictionaryTree &first,
                                                 const StageTable &segmentation)
{
    std::vector<FirstStagePhrase> phrases;
    forEachLeaf(first, [&](const Lexicon &lexicon) {
        for (qsizetype entry = 0; entry < lexicon.size(); ++entry) {
            std::u32string key = codePointsOf(lexicon.key(entry));
            if (isPhraseBetweenKeys(segmentation, key))
                phrases.push_back({std::move(key), codePointsOf(lexicon.value(entry, 0))});
        }
    });
    return phrases;
}

// A lexicon of the first stage with only what can match between keys (no segmentation key
// starts it), each valued as its value through the second stage; empty where it has no phrase
// there (its characters are the lifted keys' to take). Where it has, its characters stay: they
// take part in the stage's policy (a character of an earlier dictionary wins over a phrase of a
// later one).
Lexicon phrasesThroughSecond(const Lexicon &lexicon, const StageTable &segmentation,
                             ChainOutput &chain)
{
    Lexicon::Builder builder;
    bool anyPhrase = false;
    for (qsizetype entry = 0; entry < lexicon.size(); ++entry)
        anyPhrase =
            anyPhrase || isPhraseBetweenKeys(segmentation, codePointsOf(lexicon.key(entry)));
    for (qsizetype entry = 0; anyPhrase && entry < lexicon.size(); ++entry) {
        const QByteArrayView key = lexicon.key(entry);
        if (startsWithSegmentationKey(segmentation, codePointsOf(key)))
            continue;
        builder.addEntry(builder.append(key), key.size());
        const QByteArray value = chain.of(lexicon.value(entry, 0), 1);
        builder.addValue(builder.append(value), value.size());
    }
    return std::move(builder).finish().lexicon;
}

// Whether the phrases' table chooses as the first stage does between segmentation keys: at every
// node of the first stage's trie that no segmentation key starts, the stage's choice (its value
// through the second stage) where it is a phrase or a character of the phrases' dictionaries,
// nothing where it is another character (or none). The fused table puts the phrases before the
// lifted keys; with this, it takes a phrase exactly where the stage would. A character it takes
// there hides the lifted keys that start with it: none of the second stage's longer keys may
// start with what the first stage makes of it.
bool phrasesChooseAsFirstStage(const StageTable &segmentation, const StageTable &first,
                               const std::optional<StageTable> &phrases, ChainOutput &chain)
{
    const auto chosen = [](const StageTable &stage, const std::optional<format::Node> &at) {
        return at && (at->flags & format::kHasEntry) ? std::optional(stage.entry(at->entry))
                                                     : std::nullopt;
    };
    const auto valueOf = [](const StageTable &stage, const format::Entry &entry) {
        return QByteArrayView(stage.utf8(entry.value), entry.value.utf8Length);
    };
    bool same = true;
    std::unordered_set<char32_t> hidingCharacters;
    forEachFirst(first, [&](char32_t codePoint, const format::Node &node) {
        std::optional<format::Node> segmentationNode{format::Node{}};
        if (!segmentation.firstNode(codePoint, *segmentationNode))
            segmentationNode.reset();
        else if (segmentationNode->flags & format::kHasEntry)
            return;
        std::optional<format::Node> phraseNode{format::Node{}};
        if (!phrases || !phrases->firstNode(codePoint, *phraseNode))
            phraseNode.reset();
        struct Pending {
            format::Node node;
            std::optional<format::Node> segmentation;
            std::optional<format::Node> phrases; // the deepest node of the phrases' on the path
            bool phrasesFollow;                  // that node is at the same depth
        };
        std::vector<Pending> pending{{node, segmentationNode, phraseNode, phraseNode.has_value()}};
        while (same && !pending.empty()) {
            const Pending at = pending.back();
            pending.pop_back();
            const std::optional<format::Entry> stage = chosen(first, at.node);
            const std::optional<format::Entry> phrase =
                phrases ? chosen(*phrases, at.phrases) : std::nullopt;
            if (phrase && phrase->keyCodePoints == 1) {
                const std::u32string made = codePointsOf(valueOf(first, *stage));
                if (made.size() == 1)
                    hidingCharacters.insert(made[0]);
            }
            if (stage && (stage->keyCodePoints >= 2 || phrase))
                same = phrase && phrase->keyCodePoints == stage->keyCodePoints &&
                       valueOf(*phrases, *phrase) == chain.of(valueOf(first, *stage), 1);
            else
                same = !phrase;
            first.forEachChild(at.node, [&](char32_t next, const format::Node &child) {
                std::optional<format::Node> belowSegmentation = at.segmentation;
                if (segmentationChild(segmentation, belowSegmentation, next))
                    return;
                Pending below{child, belowSegmentation, at.phrases, false};
                format::Node phraseChild;
                if (at.phrasesFollow && at.phrases->slotBits != 0 &&
                    phrases->child(*at.phrases, next, phraseChild)) {
                    below.phrases = phraseChild;
                    below.phrasesFollow = true;
                }
                pending.push_back(below);
            });
        }
    });
    return same &&
           std::none_of(hidingCharacters.begin(), hidingCharacters.end(), [&](char32_t made) {
               format::Node node;
               return chain.second().firstNode(made, node) && node.slotBits != 0;
           });
}

// A lexicon of the segmentation with each key's value its segment through the chain.
Lexicon throughChain(const Lexicon &lexicon, ChainOutput &chain)
{
    Lexicon::Builder builder;
    for (qsizetype entry = 0; entry < lexicon.size(); ++entry) {
        const QByteArrayView key = lexicon.key(entry);
        builder.addEntry(builder.append(key), key.size());
        const QByteArray value = chain.of(key);
        builder.addValue(builder.append(value), value.size());
    }
    return std::move(builder).finish().lexicon;
}

// Every character either stage begins a key with, where the chain changes it alone.
Lexicon changedCharacters(const StageTable &first, const StageTable &second, ChainOutput &chain)
{
    std::unordered_set<char32_t> characters;
    const auto add = [&](char32_t codePoint, const format::Node &) {
        characters.insert(codePoint);
    };
    forEachFirst(first, add);
    forEachFirst(second, add);
    Lexicon::Builder builder;
    for (const char32_t codePoint : characters) {
        const QByteArray character = utf8Of(codePoint);
        const QByteArray value = chain.of(character);
        if (value == character)
            continue;
        builder.addEntry(builder.append(character), character.size());
        builder.addValue(builder.append(value), value.size());
    }
    return std::move(builder).finish().lexicon;
}

// Whether a character the first stage makes into several (or none) could meet a longer key of
// the second stage: the lifted keys would not follow it.
bool unevenCharacterMeetsKey(const FirstStageCharacters &characters,
                             const DictionaryTree &secondStage)
{
    std::unordered_set<char32_t> inLongerKeys;
    bool anyLongerKey = false;
    forEachLeaf(secondStage, [&](const Lexicon &lexicon) {
        for (qsizetype entry = 0; entry < lexicon.size(); ++entry) {
            const std::u32string key = codePointsOf(lexicon.key(entry));
            if (key.size() < 2)
                continue;
            anyLongerKey = true;
            inLongerKeys.insert(key.begin(), key.end());
        }
    });
    bool meets = false;
    characters.forEachUneven([&](char32_t, const std::u32string &output) {
        meets = meets || (output.empty() && anyLongerKey);
        for (const char32_t codePoint : output)
            meets = meets || inLongerKeys.count(codePoint) != 0;
    });
    return meets;
}

} // namespace

std::optional<FusedChainTree> fuseChain(const ChainTrees &trees, const ChainTables &tables)
{
    // A value with an IDS operator would start an IDS the second stage reads across characters.
    if (tables.first.header().flags & format::kValueHasIdsOperator)
        return std::nullopt;
    const FirstStageCharacters characters(tables.first);
    ChainOutput chain(tables.first, tables.second);
    std::vector<FirstStagePhrase> phrases = phrasesBetweenKeys(trees.first, tables.segmentation);
    const bool longerPhrases = !phrases.empty();
    // A character made into several that a longer key of the second stage holds is a phrase of
    // the first stage too (which the lane leaves to the chain lane: the stops).
    if (unevenCharacterMeetsKey(characters, trees.second)) {
        bool outsideTheBmp = false;
        characters.forEachUneven([&](char32_t codePoint, const std::u32string &output) {
            outsideTheBmp = outsideTheBmp || codePoint >= 0x10000;
            phrases.push_back({std::u32string(1, codePoint), output});
        });
        if (outsideTheBmp)
            return std::nullopt;
    }
    const bool checksFirstStage = !phrases.empty();
    // An empty value would put what is on either side of it together for the second stage.
    if (checksFirstStage && tables.first.header().shrinkFactor == format::kNone)
        return std::nullopt;
    std::optional<DictionaryTree> firstPhrases;
    if (longerPhrases)
        firstPhrases = mirror(
            trees.first,
            [&](const Lexicon &lexicon) {
                return phrasesThroughSecond(lexicon, tables.segmentation, chain);
            },
            true);
    const QByteArray phrasesTable = firstPhrases ? buildStageTable(*firstPhrases) : QByteArray();
    const std::optional<StageTable> phrasesStage =
        firstPhrases ? std::optional(StageTable(
                           reinterpret_cast<const unsigned char *>(phrasesTable.constData())))
                     : std::nullopt;
    if (!phrasesChooseAsFirstStage(tables.segmentation, tables.first, phrasesStage, chain))
        return std::nullopt;
    std::optional<DictionaryTree> keys = mirror(
        trees.segmentation, [&](const Lexicon &lexicon) { return throughChain(lexicon, chain); },
        false);
    const Lifter lifter(characters, phrases);
    std::optional<DictionaryTree> between = mirror(trees.second, lifter, true);
    if (!keys || !between)
        return std::nullopt;
    DictionaryTree alone{
        std::make_shared<const Lexicon>(changedCharacters(tables.first, tables.second, chain)),
        QStringLiteral("characters through the chain"),
        MatchPolicy::ShortCircuit,
        {}};
    FusedChainTree fused{{nullptr, QStringLiteral("fused chain"), MatchPolicy::ShortCircuit, {}},
                         checksFirstStage};
    fused.tree.children.push_back(std::move(*keys));
    if (firstPhrases)
        fused.tree.children.push_back(std::move(*firstPhrases));
    fused.tree.children.push_back(std::move(*between));
    fused.tree.children.push_back(std::move(alone));
    return fused;
}

std::vector<char32_t> charactersMadeUneven(const StageTable &first)
{
    std::vector<char32_t> uneven;
    FirstStageCharacters(first).forEachUneven(
        [&](char32_t codePoint, const std::u32string &) { uneven.push_back(codePoint); });
    return uneven;
}

} // namespace morvelle::phrase
