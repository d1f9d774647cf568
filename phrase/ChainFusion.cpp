#include "ChainFusion.h"

#include "PipelineConversion.h"
#include "Utf8Encoding.h"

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

// Between segmentation keys the first stage takes each character alone: wherever the text
// walks its trie deeper than one character and no segmentation key starts there, the node's
// choice is the first character's.
bool firstStageTakesCharacters(const StageTable &segmentation, const StageTable &first)
{
    bool alone = true;
    forEachFirst(first, [&](char32_t codePoint, const format::Node &node) {
        format::Node segmentationNode;
        const bool reached = segmentation.firstNode(codePoint, segmentationNode);
        if (!alone || (reached && (segmentationNode.flags & format::kHasEntry)))
            return;
        const auto chosen = [](const format::Node &at) {
            return (at.flags & format::kHasEntry) ? at.entry : format::kNone;
        };
        struct Pending {
            format::Node node;
            std::optional<format::Node> segmentation;
        };
        std::vector<Pending> pending{
            {node, reached ? std::optional(segmentationNode) : std::nullopt}};
        while (alone && !pending.empty()) {
            const Pending at = pending.back();
            pending.pop_back();
            first.forEachChild(at.node, [&](char32_t next, const format::Node &child) {
                std::optional<format::Node> below = at.segmentation;
                if (segmentationChild(segmentation, below, next))
                    return;
                if (chosen(child) != chosen(node))
                    alone = false;
                pending.push_back({child, below});
            });
        }
    });
    return alone;
}

// The two stages over a segment, by the general walks.
class ChainOutput
{
public:
    ChainOutput(const StageTable &first, const StageTable &second)
    {
        m_pipeline.chain = {first, second};
    }

    QByteArray of(QByteArrayView text)
    {
        m_out.clear();
        m_conversion.convertSegment(text.data(), text.data() + text.size(), m_out);
        return QByteArray(m_out.data(), m_out.size());
    }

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

// A lexicon of the second stage lifted to the text before the first stage: each key as every
// text the first stage makes it of, character by character, with the key's values.
std::optional<Lexicon> lifted(const Lexicon &lexicon, const FirstStageCharacters &characters)
{
    Lexicon::Builder builder;
    for (qsizetype entry = 0; entry < lexicon.size(); ++entry) {
        std::vector<std::vector<char32_t>> choices;
        std::size_t keys = 1;
        for (const char32_t codePoint : codePointsOf(lexicon.key(entry))) {
            choices.push_back(characters.sourcesOf(codePoint));
            keys *= choices.back().size();
            if (keys > kMostLiftedKeys)
                return std::nullopt;
        }
        std::vector<std::size_t> pick(choices.size(), 0);
        for (std::size_t made = 0; made < keys; ++made) {
            QByteArray key;
            for (std::size_t k = 0; k < choices.size(); ++k)
                key += utf8Of(choices[k][pick[k]]);
            builder.addEntry(builder.append(key), key.size());
            for (qsizetype v = 0; v < lexicon.valueCount(entry); ++v) {
                const QByteArrayView value = lexicon.value(entry, v);
                builder.addValue(builder.append(value), value.size());
            }
            for (std::size_t k = choices.size(); k-- > 0;) {
                if (++pick[k] < choices[k].size())
                    break;
                pick[k] = 0;
            }
        }
    }
    return std::move(builder).finish().lexicon;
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

std::optional<DictionaryTree> fuseChain(const DictionaryTree &segmentation,
                                        const DictionaryTree &secondStage,
                                        const StageTable &segmentationTable,
                                        const StageTable &firstTable, const StageTable &secondTable)
{
    // A value with an IDS operator would start an IDS the second stage reads across characters.
    if ((firstTable.header().flags & format::kValueHasIdsOperator) ||
        !firstStageTakesCharacters(segmentationTable, firstTable))
        return std::nullopt;
    const FirstStageCharacters characters(firstTable);
    if (unevenCharacterMeetsKey(characters, secondStage))
        return std::nullopt;
    ChainOutput chain(firstTable, secondTable);
    std::optional<DictionaryTree> keys = mirror(
        segmentation, [&](const Lexicon &lexicon) { return throughChain(lexicon, chain); }, false);
    std::optional<DictionaryTree> between = mirror(
        secondStage, [&](const Lexicon &lexicon) { return lifted(lexicon, characters); }, true);
    if (!keys || !between)
        return std::nullopt;
    DictionaryTree alone{
        std::make_shared<const Lexicon>(changedCharacters(firstTable, secondTable, chain)),
        QStringLiteral("characters through the chain"),
        MatchPolicy::ShortCircuit,
        {}};
    return DictionaryTree{nullptr,
                          QStringLiteral("fused chain"),
                          MatchPolicy::ShortCircuit,
                          {std::move(*keys), std::move(*between), std::move(alone)}};
}

} // namespace morvelle::phrase
