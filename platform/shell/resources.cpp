/*
 * Keeps the resources in one locked map keyed by type and name, which registration fills and
 * loading searches.
 */
#include "platform/shell/resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace velto {
namespace {

using Key = std::pair<uint32_t, std::string>;

struct Registry
{
    std::mutex lock;
    std::map<Key, ProgramResource> resources;
};

Registry& registry()
{
    // Built on the first call, so registration works from static initialisers in any order.
    static Registry instance;
    return instance;
}

} // namespace

void register_program_resource(Tag type, std::string_view name, std::string bytes)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.resources[Key{type.value, std::string(name)}] =
        ProgramResource{type, std::string(name), std::move(bytes)};
}

const ProgramResource* OSLoadResource(Tag type, int32_t number, const char* name)
{
    std::string key = name ? std::string(name) : "#" + std::to_string(number);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.resources.find(Key{type.value, key});
    // The pointer outlives the lock because map entries stay in place when others are added;
    // registering the same key again overwrites the entry behind it.
    return found == r.resources.end() ? nullptr : &found->second;
}

} // namespace velto
