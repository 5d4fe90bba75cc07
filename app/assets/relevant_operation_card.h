#pragma once
// "Operazioni IVA Rilevanti": the card of an operation of the communication to the tax agency.

namespace velto {

void register_relevant_operation_card();

} // namespace velto
