#pragma once
// The program's own resources: typed, named blocks linked into the program and
// registered at start, found by a four-character type and a name or number.

#include "platform/core/tag.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

// Menus are standard menu templates under this type, named "M" and their number.
inline constexpr Tag menu_resource_type("MENU");

struct ProgramResource
{
    Tag type;
    std::string name;
    std::string bytes;
};

// Adds or replaces a resource.
void register_program_resource(Tag type, std::string_view name, std::string bytes);
// The resource of that type named `name`, or "#<number>" when the name is null; null when missing.
const ProgramResource* OSLoadResource(Tag type, int32_t number, const char* name);

} // namespace velto
