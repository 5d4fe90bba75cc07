/*
 * Offers the client and service side of the interface over the one shared server. Calls that set
 * up a separate client or its transport accept their arguments, do nothing and report success,
 * while the rest check raw pointers and lengths, turn them into typed views and forward them.
 * Failures come back as negative results, mostly unchanged from the server.
 */
#include "database/vdx.h"

#include <cstring>

namespace velto {

namespace {

db::Server& server()
{
    return db::Server::instance();
}

// A fixed-width argument: up to `width` characters, ending early at a zero.
std::string_view fixed(const char* text, size_t width)
{
    // strnlen stops at `width`, so a field filled to its last character needs no terminator. The
    // view borrows the caller's memory.
    return text ? std::string_view(text, strnlen(text, width)) : std::string_view();
}

} // namespace

Result VDXClientInit(VDXCallback)
{
    return 0;
}
Result VDXClientSetConfPGM(const void*, int32_t)
{
    return 0;
}
Result VDXClientStart(int32_t, int32_t, int32_t)
{
    return 0;
}
Result VDXServerLocalNewClient()
{
    return 0;
}
Result VDXServerLocalRequest()
{
    return 0;
}
Result VDXClientSetProtocol(int32_t, VDXProtocolCall, VDXProtocolCall)
{
    return 0;
}
Result VDXSetServer(const void*)
{
    return 0;
}
Result VDXClientIdle()
{
    return 0;
}
Result VDXClientEnd()
{
    return 0;
}
Result VDXSetTBPUMode(int32_t)
{
    return 0;
}
int32_t VDXClientVersion()
{
    return db::library_version;
}
int32_t VDXServerVersion()
{
    return db::library_version;
}

Result VDXSetCurrentClientType(int32_t type)
{
    return server().set_client_type(type);
}

Result VDXServerSetConfPGM(const void* block, int32_t length)
{
    // The length is tested while still signed: -1 cast to size_t would become an enormous block
    // size.
    if (!block || length <= 0)
        return db::bad_argument;
    return server().configure({static_cast<const unsigned char*>(block), static_cast<size_t>(length)});
}

Result VDXServerStartService(VDXCallback, int32_t port, int32_t, int32_t, int32_t)
{
    // Only the port is used; the callback and the other numbers have no effect.
    server().start_service(port);
    return 0;
}

Result VDXServerStopService(int32_t)
{
    return 0;
}

int32_t vdxGetPort()
{
    return server().port();
}

Result VDXServerIdle(int32_t)
{
    return server().idle();
}

Result VDXServerBackup(const char* file)
{
    return file ? server().backup_to(file) : db::bad_argument;
}

Result VDXServerRestore(const char* backup, const char* file)
{
    if (!backup || !file)
        return db::bad_argument;
    // Works on the two named files through a free function, not through the shared server object.
    return db::restore_backup_file(backup, file, false);
}

Result VDXRebuildIndexes()
{
    return server().rebuild_indexes(server().described_archives(), true);
}

Result VDXClientSetUserID(int32_t user)
{
    return server().set_user(user);
}

Result VDXDeclareClientState(Tag busy)
{
    return server().declare_state(busy);
}

Result VDXClientNum()
{
    // The count travels as a Result, where zero and above mean success.
    return server().client_count();
}

// `buffer` must have room for a whole db::ClientData. Only a `by_id` of exactly 1 makes `n` an id;
// 0 or 2 both select the other lookup.
Result VDXClientDataFromNum(void* buffer, int32_t n, int32_t by_id)
{
    if (!buffer)
        return db::bad_argument;
    db::ClientData data;
    Result found = server().client_data(n, by_id == 1, data);
    // Filling a local first leaves the caller's buffer untouched on failure, and memcpy asks no
    // alignment of it.
    if (succeeded(found))
        std::memcpy(buffer, &data, sizeof data);
    return found;
}

Result VDXRemoveClient(int32_t id)
{
    return server().remove_client(id);
}

Result VDXSendMessage(const char* text, int32_t id)
{
    return text ? server().send_message(text, id) : db::bad_argument;
}

Result VDXAuthenticateUser(const char* name, const char* password, int32_t* user)
{
    constexpr size_t width = 40;
    if (!name || !password)
        return db::bad_argument;
    // Each field is cut at 40 characters, so a 45-character name is looked up by its first 40.
    return server().authenticate(fixed(name, width), fixed(password, width), user);
}

} // namespace velto
