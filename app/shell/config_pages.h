#pragma once
// What the configuration windows share between their sources.

#include "ui/forms/form.h"

namespace velto {

void close_config_window(FormRecord* form);
void show_config_pages(WindowId window, FormRecord* form);
// The page "Configurazione dell'Azienda" shows, from 1.
int32_t company_config_page();
// "Configurazione dell'Azienda" and "Formato Etichette".
void load_company_window(WindowId window, FormRecord* form);
void company_action(WindowId window, FormRecord* form, Tag control, Param value);
void unlock_company_expert_fields(FormRecord* form);

} // namespace velto
