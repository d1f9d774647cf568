#pragma once

#include "morvelle.h"

#include <memory>

// What the library returned, freed with morvelle_free().
struct MorvelleFree {
    void operator()(void *p) const { morvelle_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, MorvelleFree>;
