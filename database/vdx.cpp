/*
 * Flat functions that turn the caller's raw pointers and lengths into the server's key and buffer
 * views and pass the call to the one db::Server. Apart from a few argument checks and result
 * mappings they hold no logic and no state: login, company, warehouse, transactions, scans and
 * locks are the server's. Several names are synonyms that end in the same server call, and the REF
 * forms differ by passing a warehouse where the plain ones pass 0. Results come back as the server
 * gives them, except where a function below says otherwise.
 */
#include "database/vdx.h"

#include "platform/core/memory.h"

namespace velto {

namespace {

db::Server& server()
{
    return db::Server::instance();
}

// A null pointer or a length of zero or less gives an empty key. Without that test a length of -1
// would turn into a huge size_t. The view does not own the bytes, so they must last until the call
// returns.
db::KeyArg key_arg(int32_t number, const void* bytes, int32_t length)
{
    auto size = bytes && length > 0 ? static_cast<size_t>(length) : 0;
    return {number, {static_cast<const unsigned char*>(bytes), size}};
}

// Same rule as key_arg: a null buffer or a size of zero or less becomes a buffer of length 0,
// whatever the other argument says.
db::Buffer buffer_of(void* buffer, int32_t size)
{
    auto length = buffer && size > 0 ? static_cast<size_t>(size) : 0;
    return {static_cast<unsigned char*>(buffer), length};
}

} // namespace

// The one call here that needs no server instance, as create_archive is static. A null name is
// refused before it is reached.
Result VDXServerCreateArchive(const char* file)
{
    return file ? db::Server::create_archive(file) : db::bad_argument;
}

// Only the file name counts; the three integers are accepted and ignored.
Result VDXServerLoadCompanyEx(const char* file, int32_t, int32_t, int32_t)
{
    return file ? server().load(file) : db::bad_argument;
}

// Reports 0 in every case, since unload's outcome is not passed on.
Result VDXServerUnloadCompany(int32_t, int32_t)
{
    server().unload();
    return 0;
}

Result VDXInternalLogin(int32_t, int32_t, int32_t type, int32_t* client_out)
{
    // On success the result is the client's number, which is both returned and stored in
    // `client_out`. On failure `client_out` keeps its old value, so callers must test the result
    // first.
    Result client = server().login();
    // The type is set only once the login has succeeded, and its own result does not change that
    // of the login.
    if (succeeded(client))
        (void)server().set_client_type(type);
    if (client_out && succeeded(client))
        *client_out = client;
    return client;
}

Result VDXLogout()
{
    return server().logout();
}
Result VDXClientSetCurrentAzienda(int32_t company)
{
    return server().set_company(company);
}
// The ref is a warehouse: this sets the client's, while the REF calls below name one for a single
// call.
Result VDXClientSetREF(uint16_t ref)
{
    return server().set_warehouse(ref);
}
Result VDXSetImportMode(int32_t on)
{
    // Any value but 0 and 1 is refused before the server is asked, so the mode stays as it was.
    if (on != 0 && on != 1)
        return db::bad_argument;
    return server().set_import_mode(on == 1);
}
Result VDXBeginTransaction()
{
    return server().begin();
}
Result VDXCommitTransaction()
{
    return server().commit();
}
Result VDXRollbackTransaction()
{
    return server().rollback();
}

// The plain read by key: warehouse 0, and no record id handed back. VDXGetRecDataFromKey is the
// same read with the id.
Result VDXGetRecordFromKey(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer,
                           int32_t size)
{
    return server().read_by_key(tag, key_arg(key, bytes, length), 0, buffer_of(buffer, size), nullptr);
}

Result VDXGetArchFromKey(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer, int32_t size)
{
    return VDXGetRecordFromKey(tag, key, bytes, length, buffer, size);
}

Result VDXDBDecode(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer, int32_t size)
{
    return VDXGetRecordFromKey(tag, key, bytes, length, buffer, size);
}

Result VDXGetRecDataFromKey(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer,
                            int32_t size, int32_t* id)
{
    return server().read_by_key(tag, key_arg(key, bytes, length), 0, buffer_of(buffer, size), id);
}

Result VDXGetArchDataFromKey(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer,
                             int32_t size, int32_t* id)
{
    return VDXGetRecDataFromKey(tag, key, bytes, length, buffer, size, id);
}

Result VDXGetArchFromREFKey(Tag tag, int32_t key, const void* bytes, int32_t length, uint16_t ref,
                            void* buffer, int32_t size)
{
    return server().read_by_key(tag, key_arg(key, bytes, length), ref, buffer_of(buffer, size), nullptr);
}

Result VDXGetArchDataFromREFKey(Tag tag, int32_t key, const void* bytes, int32_t length, uint16_t ref,
                                void* buffer, int32_t size, int32_t* id)
{
    return server().read_by_key(tag, key_arg(key, bytes, length), ref, buffer_of(buffer, size), id);
}

Result VDXGetRecordFromRecID(Tag tag, int32_t id, void* buffer, int32_t size)
{
    return server().read_by_id(tag, id, 0, buffer_of(buffer, size));
}

Result VDXGetArchFromRecID(Tag tag, int32_t id, void* buffer, int32_t size)
{
    return VDXGetRecordFromRecID(tag, id, buffer, size);
}

Result VDXGetArchFromREFRecID(Tag tag, int32_t id, uint16_t ref, void* buffer, int32_t size)
{
    return server().read_by_id(tag, id, ref, buffer_of(buffer, size));
}

Result VDXGetNthDetail(Tag rows, int32_t master, int32_t n, void* buffer, int32_t size)
{
    return server().read_row(rows, master, n, buffer_of(buffer, size));
}

// Turns the id found into a yes or no: id 57 gives 1, id 0 gives 0.
Result VDXKeyExists(Tag tag, int32_t key, const void* bytes, int32_t length)
{
    Result id = server().key_id(tag, key_arg(key, bytes, length));
    // Tested ahead of the general failure check, so that an archive not kept answers 0 and not an
    // error code.
    if (id == db::no_archive)
        return 0;
    return failed(id) ? id : Result{id > 0 ? 1 : 0};
}

// The same lookup as VDXKeyExists with its result unmapped: the id itself, and no_archive passed
// on as it is.
Result VDXKey2RecID(Tag tag, int32_t key, const void* bytes, int32_t length)
{
    return server().key_id(tag, key_arg(key, bytes, length));
}

// Stores with warehouse 0; VDXPutArchFromREFRecID is the same call with a warehouse given.
Result VDXPutRecordFromRecID(Tag tag, int32_t id, void* buffer, int32_t size)
{
    return server().put(tag, id, 0, buffer_of(buffer, size));
}

Result VDXPutArchFromRecID(Tag tag, int32_t id, void* buffer, int32_t size)
{
    return VDXPutRecordFromRecID(tag, id, buffer, size);
}

Result VDXPutArchFromREFRecID(Tag tag, int32_t id, uint16_t ref, void* buffer, int32_t size)
{
    return server().put(tag, id, ref, buffer_of(buffer, size));
}

Result VDXKillArchFromRecID(Tag tag, int32_t id)
{
    return server().kill(tag, id);
}
// The second argument is ignored.
Result VDXGetDBStatus(Tag tag, int32_t, DBStatus* status)
{
    return server().status(tag, status);
}

Result VDXGetKeyInfo(Tag tag, void* buffer, int32_t size, int32_t* length)
{
    return server().key_info(tag, buffer_of(buffer, size), length);
}

// Same call as VDXScanArchOpen. The key is chosen here, once for the scan: the locate and next
// calls take only the scan's number.
Result VDXScanOpen(Tag tag, int32_t key)
{
    return server().scan_open(tag, key, 0);
}
Result VDXScanArchOpen(Tag tag, int32_t key)
{
    return server().scan_open(tag, key, 0);
}
Result VDXScanArchOpenREF(Tag tag, int32_t key, uint16_t ref)
{
    return server().scan_open(tag, key, ref);
}

Result VDXScanLocateKey(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer, int32_t size,
                        KeyPosition* position)
{
    // The 0 is a filler: only the bytes of the KeyArg are used, as the scan already has its key.
    return server().scan_locate(tag, scan, key_arg(0, bytes, length).bytes, buffer_of(buffer, size),
                                position);
}

// Passes no position, so the caller gets the record but not its place in the key.
Result VDXScanLocate(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer, int32_t size)
{
    return VDXScanLocateKey(tag, scan, bytes, length, buffer, size, nullptr);
}

Result VDXScanArchLocate(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer, int32_t size)
{
    return VDXScanLocateKey(tag, scan, bytes, length, buffer, size, nullptr);
}

Result VDXScanNextKey(Tag tag, int32_t scan, void* buffer, int32_t size, KeyPosition* position)
{
    return server().scan_next(tag, scan, buffer_of(buffer, size), position);
}

Result VDXScanNext(Tag tag, int32_t scan, void* buffer, int32_t size)
{
    return VDXScanNextKey(tag, scan, buffer, size, nullptr);
}

Result VDXScanArchNext(Tag tag, int32_t scan, void* buffer, int32_t size)
{
    return VDXScanNextKey(tag, scan, buffer, size, nullptr);
}

Result VDXScanArchNextKey(Tag tag, int32_t scan, void* buffer, int32_t size, KeyPosition* position)
{
    return VDXScanNextKey(tag, scan, buffer, size, position);
}

Result VDXScanClose(int32_t scan)
{
    return server().scan_close(scan);
}

// Hands the server an empty buffer, so only the position is filled; VDXGetData is the same call
// with a record buffer. `mode` must be the number of a db::GetMode value, as the cast does not
// check it.
Result VDXGetKey(Tag tag, int32_t key, int32_t mode, int32_t rank, KeyPosition* position)
{
    return server().get_key(tag, key, static_cast<db::GetMode>(mode), rank, position, {});
}

Result VDXGetData(Tag tag, int32_t key, int32_t mode, int32_t rank, KeyPosition* position, void* buffer,
                  int32_t size)
{
    return server().get_key(tag, key, static_cast<db::GetMode>(mode), rank, position,
                            buffer_of(buffer, size));
}

Result VDXGetCache(Tag tag, int32_t key, int32_t first_rank, KeyPosition* position, void* buffer,
                   int32_t record_size, int32_t capacity)
{
    // The pointer and both sizes go on unchanged, not through buffer_of, so the server gets them
    // exactly as the caller gave them.
    return server().get_cache(tag, key, first_rank, position, static_cast<unsigned char*>(buffer),
                              record_size, capacity);
}

// Differs from VDXKeyLocateRecSpec only in the match asked for: exact here, locate there.
Result VDXKey2RecSpec(Tag tag, int32_t key, const void* bytes, int32_t length, ListEntry* entry)
{
    return server().key_entry(tag, key_arg(key, bytes, length), db::Match::exact, entry);
}

Result VDXKeyLocateRecSpec(Tag tag, int32_t key, const void* bytes, int32_t length, ListEntry* entry)
{
    return server().key_entry(tag, key_arg(key, bytes, length), db::Match::locate, entry);
}

Result VDXFindPartialKeys(Tag tag, int32_t key, const void* bytes, int32_t length, int32_t begins,
                          DDSBuffer* result, ListEntry* first)
{
    // Any non-zero `begins` counts as true.
    return server().find_partial(tag, key_arg(key, bytes, length), begins != 0, result, first);
}

// Despite the name it reads: the server's status record goes into the caller's buffer, and
// VDXWrite_Systatus sends it back. The TBXF and CMMN calls below work alike under their own tags.
Result VDXUpdate_Local_Systatus(void* buffer, int32_t size)
{
    return server().read_status(db::status_tag, buffer_of(buffer, size));
}
Result VDXWrite_Systatus(void* buffer, int32_t size)
{
    return server().write_status(db::status_tag, buffer_of(buffer, size));
}
Result VDXUpdate_Local_CoFix(void* buffer, int32_t size)
{
    return server().read_status(Tag("TBXF"), buffer_of(buffer, size));
}
Result VDXUpdate_Local_CmmnData(void* buffer, int32_t size)
{
    return server().read_status(Tag("CMMN"), buffer_of(buffer, size));
}
Result VDXWrite_CmmnData(void* buffer, int32_t size)
{
    return server().write_status(Tag("CMMN"), buffer_of(buffer, size));
}
Result VDXUpdateULXX(int32_t number, int32_t which)
{
    return server().update_last_code(number, which);
}

// For callers with no use for the holder; VDXLockEx passes a place for it.
Result VDXLock(Tag tag, int32_t id)
{
    return server().lock(tag, id, nullptr);
}
Result VDXLockEx(Tag tag, int32_t id, int32_t* holder)
{
    return server().lock(tag, id, holder);
}
Result VDXUnlock(Tag tag, int32_t id)
{
    return server().unlock(tag, id);
}
Result VDXKillDeleting(Tag tag, int32_t id)
{
    return server().clear_deletion_mark(tag, id);
}

Result VDXRead_Notes2(Tag tag, const void* key, int32_t length, DDSBuffer* notes)
{
    // The key number 1 is dropped here, as only the bytes are passed on.
    return server().read_notes(tag, key_arg(1, key, length).bytes, notes);
}

// The record is found by tag and id alone; the four arguments between the id and the notes are
// ignored.
Result VDXWrite_Notes(Tag tag, int32_t id, const void*, int32_t, int32_t, int32_t, const DDSBuffer* notes)
{
    if (!notes)
        return db::bad_argument;
    // Empty notes are still written, as an empty text, and their storage handle is never locked,
    // so it need not be valid.
    if (notes->length <= 0)
        return server().write_notes(tag, id, {});
    // The lock must outlive the write, because the server is given a pointer straight into the
    // handle's memory. It is released on return.
    HandleLock lock(notes->storage);
    auto length = static_cast<size_t>(notes->length);
    return server().write_notes(tag, id, {lock.get<const unsigned char>(), length});
}

} // namespace velto
