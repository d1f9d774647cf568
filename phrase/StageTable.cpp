/*
 * Makes a view of one compiled stage by loading its header and turning each offset in it into a
 * pointer.
 */
#include "StageTable.h"

namespace morvelle::phrase
{

// The header has to be initialised first, because each pointer is `stage` plus an offset read from
// it. Members are initialised in declaration order, so m_header must stay declared ahead of them.
StageTable::StageTable(const unsigned char *stage)
    : m_header(format::load<format::StageHeader>(stage)), m_firstIndex(stage + m_header.firstIndex),
      m_firstBlocks(stage + m_header.firstBlocks), m_firstNodes(stage + m_header.firstNodes),
      m_charBlocks(stage + m_header.charBlocks), m_pairFilter(stage + m_header.pairFilter),
      m_pairTableOf(stage + m_header.pairTableOf), m_pairSlots(stage + m_header.pairSlots),
      m_tripleFilter(stage + m_header.tripleFilter), m_slotTable(stage + m_header.slotTable),
      m_entries(stage + m_header.entries), m_alternatives(stage + m_header.alternatives),
      m_utf8Pool(stage + m_header.utf8Pool), m_utf16Pool(stage + m_header.utf16Pool),
      m_keyCharIndex(stage + m_header.keyCharIndex), m_keyCharBits(stage + m_header.keyCharBits),
      m_edgeFilter(stage + m_header.edgeFilter)
{
}

} // namespace morvelle::phrase
