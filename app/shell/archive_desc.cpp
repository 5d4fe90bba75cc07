/*
 * Keeps one program-wide list of archive tags with their card handlers, in the order they
 * registered. Registering a tag again replaces its handler in place, so a tag has at most one
 * entry.
 */
#include "app/shell/archive_desc.h"

#include <algorithm>
#include <utility>

namespace velto {

namespace {

std::vector<std::pair<Tag, ArchiveProc>>& procs()
{
    static std::vector<std::pair<Tag, ArchiveProc>> list;
    return list;
}

} // namespace

void register_archive_proc(Tag tag, ArchiveProc proc)
{
    auto found =
        std::find_if(procs().begin(), procs().end(), [&](const auto& entry) { return entry.first == tag; });
    if (found != procs().end())
        found->second = proc;
    else
        procs().emplace_back(tag, proc);
}

void unregister_archive_procs()
{
    procs().clear();
}

ArchiveProc find_archive_proc(Tag tag)
{
    for (const auto& [registered, proc] : procs())
        if (registered == tag)
            return proc;
    // A tag nobody registered gives null, so callers must check before calling through it.
    return nullptr;
}

std::vector<Tag> registered_archive_tags()
{
    std::vector<Tag> tags;
    for (const auto& entry : procs())
        tags.push_back(entry.first);
    return tags;
}

} // namespace velto
