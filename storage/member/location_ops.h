#pragma once
// Member containers as the containers of file locations: once registered,
// a location opened on a member container file sends its files' operations to
// the members, and its open files are member streams.

namespace velto {

// FIInit registers them; `false` takes them back.
void register_member_streams(bool on);

} // namespace velto
