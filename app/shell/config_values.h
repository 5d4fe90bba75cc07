#pragma once
// The values of the configuration windows' buttons and popups, and where each
// lives in the program settings or the company's status. A button group's
// value has bit k-1 for its k-th button; a popup's is its entry from 1.
//
//     ControlValues values = program_controls(program_config());
//     values[Tag("PIVS")] = 1;
//     store_program_controls(values, config);

#include "platform/core/tag.h"
#include "records/program_config.h"
#include "records/system_status.h"

#include <cstdint>
#include <map>
#include <span>

namespace velto {

using ControlValues = std::map<Tag, uint32_t>;

enum class ControlKind
{
    buttons,
    popup,
};

// The controls of "Configurazione del Programma" and where they keep their value.
ControlValues program_controls(const ProgramConfig& config);
void store_program_controls(const ControlValues& values, ProgramConfig& config);

// "Configurazione dell'Azienda": every control of the company's status.
ControlValues company_controls(const SystemStatus& status);
void store_company_controls(const ControlValues& values, SystemStatus& status);

// "Formato Etichette".
ControlValues label_controls(const SystemStatus& status);
void store_label_controls(const ControlValues& values, SystemStatus& status);

// Whether a control of the three windows is a popup or a button group.
ControlKind control_kind(Tag control);

// The cash register's PLU choices: "Esterni" with neither table ticked is refused.
inline constexpr Tag plu_mode_control{"PLUM"};
inline constexpr Tag plu_tables_control{"PLUE"};
bool plu_tables_missing(const ControlValues& values);

} // namespace velto
