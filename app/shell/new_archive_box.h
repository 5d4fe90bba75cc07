#pragma once
// The new-archive box: the first company's name, VAT number and fiscal year,
// and how many companies and warehouses the archive holds.

#include <cstdint>

namespace velto {

class NewArchiveForm;

// 0 with the values accepted by the form, 1 cancelled.
int32_t run_new_archive_box(NewArchiveForm& form);
void install_new_archive_box();

} // namespace velto
