#pragma once

#include "TextConverter.h"
#include "morvelle.h"

#include <QByteArray>
#include <vector>

namespace morvelle::library
{

// The converted text and its marks laid out in one returned block (see morvelle_marked_text),
// so that one morvelle_free() frees everything. Throws std::bad_alloc when the heap has no room.
morvelle_marked_text *makeMarkedTextBlock(const QByteArray &text,
                                          const std::vector<MarkedSpan> &marks);

} // namespace morvelle::library
