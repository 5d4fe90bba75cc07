#pragma once
// The archive most benchmarks start from: every stored archive described, a
// new one made and loaded by the server, and the benchmark logged in to its
// first company as the server's client.

#include "database/db.h"
#include "database/new_archive.h"
#include "database/vdx.h"
#include "records/archive_catalog.h"

#include <string>

namespace velto::bench {

inline bool open_new_archive(const std::string& file, const db::ArchiveSettings& settings)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return false;
    int32_t client = 0;
    return succeeded(db::create_archive(file, settings)) &&
           succeeded(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0)) &&
           succeeded(VDXInternalLogin(0, 0, 0, &client)) && succeeded(VDXClientSetCurrentAzienda(1));
}

} // namespace velto::bench
