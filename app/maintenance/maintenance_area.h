#pragma once
// The administrator's tools of the maintenance menus: the restore of a
// backup, the company dumps, the database status and the table export.

namespace velto {

void register_maintenance_area();

} // namespace velto
