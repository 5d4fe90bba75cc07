#pragma once
// What the configuration windows share between their sources.

#include "ui/forms/form.h"

namespace velto {

void close_config_window(FormRecord* form);
// "Configurazione dell'Azienda" and "Formato Etichette".
void load_company_window(WindowId window, FormRecord* form);
void company_action(WindowId window, FormRecord* form, Tag control, Param value);
void unlock_company_expert_fields(FormRecord* form);

} // namespace velto
