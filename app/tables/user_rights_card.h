#pragma once
// "Permessi di Accesso": the users' card, with the rights of each archive and
// command and the access to each archive's fields.

namespace velto {

void register_user_rights_card();

} // namespace velto
