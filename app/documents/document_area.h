#pragma once
// The fiscal documents' windows beside their card, registered with the shell before a company opens.

namespace velto {

void register_document_area();

} // namespace velto
