#pragma once
// Menus, item lists, menu edits, text tables and error contexts: reading,
// resolving, the stored resources and the C++ names.

#include "model.h"

#include <set>
#include <sstream>

namespace velto::rc {

// False when the line begins none of these declarations.
bool parse_menu_declaration(const Line& line, const std::string& unit, Build& build,
                            Diagnostics& diagnostics);
// Names, tags and numbers; then the menu resources join the build's blobs.
void resolve_menus(Build& build, Diagnostics& diagnostics);
void compile_menus(Build& build);
bool is_cpp_keyword(std::string_view name);
void emit_menus(const Build& build, const std::string& unit, std::ostream& header,
                std::set<std::string>& includes);

void read_picture(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics);
void resolve_pictures(Build& build, Diagnostics& diagnostics);
// Reads the BMP files; one that cannot be read is reported at its declaration.
void compile_pictures(Build& build, Diagnostics& diagnostics);
void emit_picture_names(const Build& build, const std::string& unit, std::ostream& header);

} // namespace velto::rc
