#pragma once
// The card descriptions: the caption and list format of every field of every
// archive, as the key list "/Info/CardDesc" of the dictionary's key store.

#include "model.h"
#include "platform/core/error.h"
#include "platform/resources/resource_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::rc {

struct CardDescription
{
    std::string path;    // "MGDE", "MGPR[2]", "RATE[3].RTDT", "RATE[3].RTIM[2]"
    uint32_t format = 0; // the list column's format word: its width in the low byte
    std::string caption; // Windows-1252
};

// Every described field element of the archives' stored records, each path once.
std::vector<CardDescription> card_descriptions(const Build& build);
// Writes them as a key store (its root and the nodes under it) into the open dictionary.
[[nodiscard]] Result write_card_descriptions(const Build& build, RFFile& file);

} // namespace velto::rc
