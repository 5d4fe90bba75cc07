#pragma once
// The administrator's tools of the maintenance menus: the restore of a
// backup, the company dumps, the database status, the table export and the
// switch of the two open years.

namespace velto {

void register_maintenance_area();
// The one-time upgrades of an archive's data, applied as it opens: the groupings of the EU balance
// sheet, once their file is in the program's folder and the user agrees.
void register_archive_upgrades();

} // namespace velto
