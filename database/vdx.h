#pragma once
// The archive calls as the program makes them: a tag, then integers, pointers
// and lengths. Each goes to the process's one server (Server::instance()).

#include "database/backup.h"
#include "database/server.h"

namespace velto {

using db::DBStatus;
using db::KeyInfo;
using db::KeyPosition;
using db::ListEntry;

[[nodiscard]] Result VDXServerCreateArchive(const char* file);
[[nodiscard]] Result VDXServerLoadCompanyEx(const char* file, int32_t, int32_t, int32_t);
[[nodiscard]] Result VDXServerUnloadCompany(int32_t, int32_t);
[[nodiscard]] Result VDXInternalLogin(int32_t, int32_t, int32_t, int32_t* client_out);
[[nodiscard]] Result VDXLogout();
[[nodiscard]] Result VDXClientSetCurrentAzienda(int32_t company);
[[nodiscard]] Result VDXClientSetREF(uint16_t ref);
// 1 on, 0 off: brackets an import.
[[nodiscard]] Result VDXSetImportMode(int32_t on);

[[nodiscard]] Result VDXBeginTransaction();
[[nodiscard]] Result VDXCommitTransaction();
[[nodiscard]] Result VDXRollbackTransaction();

[[nodiscard]] Result VDXGetRecordFromKey(Tag tag, int32_t key, const void* bytes, int32_t length,
                                         void* buffer, int32_t size);
[[nodiscard]] Result VDXGetArchFromKey(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer,
                                       int32_t size);
[[nodiscard]] Result VDXDBDecode(Tag tag, int32_t key, const void* bytes, int32_t length, void* buffer,
                                 int32_t size);
[[nodiscard]] Result VDXGetRecDataFromKey(Tag tag, int32_t key, const void* bytes, int32_t length,
                                          void* buffer, int32_t size, int32_t* id);
[[nodiscard]] Result VDXGetArchDataFromKey(Tag tag, int32_t key, const void* bytes, int32_t length,
                                           void* buffer, int32_t size, int32_t* id);
[[nodiscard]] Result VDXGetArchFromREFKey(Tag tag, int32_t key, const void* bytes, int32_t length,
                                          uint16_t ref, void* buffer, int32_t size);
[[nodiscard]] Result VDXGetArchDataFromREFKey(Tag tag, int32_t key, const void* bytes, int32_t length,
                                              uint16_t ref, void* buffer, int32_t size, int32_t* id);
[[nodiscard]] Result VDXGetRecordFromRecID(Tag tag, int32_t id, void* buffer, int32_t size);
[[nodiscard]] Result VDXGetArchFromRecID(Tag tag, int32_t id, void* buffer, int32_t size);
[[nodiscard]] Result VDXGetArchFromREFRecID(Tag tag, int32_t id, uint16_t ref, void* buffer, int32_t size);
[[nodiscard]] Result VDXGetNthDetail(Tag rows, int32_t master, int32_t n, void* buffer, int32_t size);
// 1 when a record has the key, 0 when none has (nor can, in an archive not kept);
// a read that fails is the failure, never 0.
[[nodiscard]] Result VDXKeyExists(Tag tag, int32_t key, const void* bytes, int32_t length);
[[nodiscard]] Result VDXKey2RecID(Tag tag, int32_t key, const void* bytes, int32_t length);
[[nodiscard]] Result VDXPutRecordFromRecID(Tag tag, int32_t id, void* buffer, int32_t size);
[[nodiscard]] Result VDXPutArchFromRecID(Tag tag, int32_t id, void* buffer, int32_t size);
[[nodiscard]] Result VDXPutArchFromREFRecID(Tag tag, int32_t id, uint16_t ref, void* buffer, int32_t size);
[[nodiscard]] Result VDXKillArchFromRecID(Tag tag, int32_t id);
[[nodiscard]] Result VDXGetDBStatus(Tag tag, int32_t, DBStatus* status);
// The number of keys; the buffer takes a KeyInfo for each, `length` the bytes they need.
[[nodiscard]] Result VDXGetKeyInfo(Tag tag, void* buffer, int32_t size, int32_t* length);

[[nodiscard]] Result VDXScanOpen(Tag tag, int32_t key);
[[nodiscard]] Result VDXScanArchOpen(Tag tag, int32_t key);
[[nodiscard]] Result VDXScanArchOpenREF(Tag tag, int32_t key, uint16_t ref);
[[nodiscard]] Result VDXScanLocate(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer,
                                   int32_t size);
[[nodiscard]] Result VDXScanArchLocate(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer,
                                       int32_t size);
[[nodiscard]] Result VDXScanLocateKey(Tag tag, int32_t scan, const void* bytes, int32_t length, void* buffer,
                                      int32_t size, KeyPosition* position);
[[nodiscard]] Result VDXScanNext(Tag tag, int32_t scan, void* buffer, int32_t size);
[[nodiscard]] Result VDXScanArchNext(Tag tag, int32_t scan, void* buffer, int32_t size);
[[nodiscard]] Result VDXScanNextKey(Tag tag, int32_t scan, void* buffer, int32_t size, KeyPosition* position);
[[nodiscard]] Result VDXScanArchNextKey(Tag tag, int32_t scan, void* buffer, int32_t size,
                                        KeyPosition* position);
[[nodiscard]] Result VDXScanClose(int32_t scan);

[[nodiscard]] Result VDXGetKey(Tag tag, int32_t key, int32_t mode, int32_t rank, KeyPosition* position);
[[nodiscard]] Result VDXGetData(Tag tag, int32_t key, int32_t mode, int32_t rank, KeyPosition* position,
                                void* buffer, int32_t size);
[[nodiscard]] Result VDXGetCache(Tag tag, int32_t key, int32_t first_rank, KeyPosition* position,
                                 void* buffer, int32_t record_size, int32_t capacity);
[[nodiscard]] Result VDXKey2RecSpec(Tag tag, int32_t key, const void* bytes, int32_t length,
                                    ListEntry* entry);
[[nodiscard]] Result VDXKeyLocateRecSpec(Tag tag, int32_t key, const void* bytes, int32_t length,
                                         ListEntry* entry);
[[nodiscard]] Result VDXFindPartialKeys(Tag tag, int32_t key, const void* bytes, int32_t length,
                                        int32_t begins, DDSBuffer* result, ListEntry* first);
// The list entries of the records that pass a compiled selection, in key 1
// order: their count, 0 when none.
[[nodiscard]] Result VDXFindFromSD(Tag tag, const void* selection, int32_t length, DDSBuffer* result,
                                   ListEntry* first);

[[nodiscard]] Result VDXUpdate_Local_Systatus(void* buffer, int32_t size);
[[nodiscard]] Result VDXWrite_Systatus(void* buffer, int32_t size);
[[nodiscard]] Result VDXUpdate_Local_CoFix(void* buffer, int32_t size);
[[nodiscard]] Result VDXUpdate_Local_CmmnData(void* buffer, int32_t size);
[[nodiscard]] Result VDXWrite_CmmnData(void* buffer, int32_t size);
[[nodiscard]] Result VDXUpdateULXX(int32_t number, int32_t which);

[[nodiscard]] Result VDXLock(Tag tag, int32_t id);
[[nodiscard]] Result VDXLockEx(Tag tag, int32_t id, int32_t* holder);
[[nodiscard]] Result VDXUnlock(Tag tag, int32_t id);
[[nodiscard]] Result VDXKillDeleting(Tag tag, int32_t id);
// Negative refuses, 3 when in use, else 0; changes nothing.
[[nodiscard]] Result VDXAskDelete(Tag tag, int32_t id);
// A card's delete: marks a record in use, else removes it with its rows and notes.
[[nodiscard]] Result VDXDeleteArc(Tag tag, int32_t id);
[[nodiscard]] Result VDXRead_Notes2(Tag tag, const void* key, int32_t length, DDSBuffer* notes);
[[nodiscard]] Result VDXWrite_Notes(Tag tag, int32_t id, const void* code, int32_t code_length,
                                    int32_t number, int32_t, const DDSBuffer* notes);

// ---- Requests: fill a header, make the request from it, append the master
// and then the rows, process, read the answer, destroy.
using db::SimpleHeader;
using VDXRequest = db::Request;

void VDXFillSimpleHeader(SimpleHeader* header, Tag tag, uint16_t code, int32_t id);
[[nodiscard]] VDXRequest* VDXInitNewReq(const SimpleHeader* header);
// The request, or null when the data could not be appended (-7003 for the caller).
[[nodiscard]] VDXRequest* VDXAppendData2Req(VDXRequest* request, const void* data, int32_t length);
[[nodiscard]] VDXRequest* VDXAppendRAWData2Req(VDXRequest* request, const void* data, int32_t length);
[[nodiscard]] Result VDXProcessReq(VDXRequest* request);
// Runs the request at once and sets its completion word.
[[nodiscard]] Result VDXAsyncReq(VDXRequest* request);
const void* VDXGetMasterPtr(const VDXRequest* request);
// The answer's first row; the others follow, each of the header's row length.
const void* VDXGetDetailPtr(const VDXRequest* request);
const void* VDXGetRAWDataPtr(const VDXRequest* request);
// Frees the request; gives its status.
Result VDXDestroyReq(VDXRequest* request);

// The program's own answer to the library's question about a card's fields:
// `count` field entries (84 bytes each) sent to the server and completed in
// place (complete_fields.cpp). A failure is reported under CMIX.
[[nodiscard]] Result VDXCompleteFields(Tag tag, void* entries, int32_t count);

// ---- Service, clients and users. The client calls of a remote server are
// accepted and do nothing: the server runs in this process.
using VDXCallback = Result (*)(int32_t code, Param first, Param second);
using VDXProtocolCall = Result (*)();

[[nodiscard]] Result VDXClientInit(VDXCallback callback);
[[nodiscard]] Result VDXClientSetConfPGM(const void* block, int32_t length);
[[nodiscard]] Result VDXClientStart(int32_t, int32_t port, int32_t);
[[nodiscard]] Result VDXServerLocalNewClient();
[[nodiscard]] Result VDXServerLocalRequest();
[[nodiscard]] Result VDXClientSetProtocol(int32_t, VDXProtocolCall new_client, VDXProtocolCall request);
[[nodiscard]] Result VDXSetServer(const void* address);
[[nodiscard]] Result VDXSetCurrentClientType(int32_t type);
[[nodiscard]] Result VDXClientIdle();
[[nodiscard]] Result VDXClientEnd();
[[nodiscard]] Result VDXSetTBPUMode(int32_t mode);
int32_t VDXClientVersion();
int32_t VDXServerVersion();

// Only the automatic backup's settings count: the switch at 12, the time at 88.
[[nodiscard]] Result VDXServerSetConfPGM(const void* block, int32_t length);
// The callback, when given, is for progress only.
[[nodiscard]] Result VDXServerStartService(VDXCallback callback, int32_t port, int32_t options, int32_t,
                                           int32_t);
[[nodiscard]] Result VDXServerStopService(int32_t);
int32_t vdxGetPort();
// The automatic backup, when its time has come.
[[nodiscard]] Result VDXServerIdle(int32_t);
[[nodiscard]] Result VDXServerBackup(const char* file);
// Restores a copy to a new file; never over an existing one.
[[nodiscard]] Result VDXServerRestore(const char* backup, const char* file);

// Lists every record of every archive again in its keys, for every company.
[[nodiscard]] Result VDXRebuildIndexes();

[[nodiscard]] Result VDXClientSetUserID(int32_t user);
[[nodiscard]] Result VDXDeclareClientState(Tag busy);
[[nodiscard]] Result VDXClientNum();
// The n-th client from 1, or with `by_id` 1 the client whose id is n: a db::ClientData.
[[nodiscard]] Result VDXClientDataFromNum(void* buffer, int32_t n, int32_t by_id);
[[nodiscard]] Result VDXRemoveClient(int32_t id);
[[nodiscard]] Result VDXSendMessage(const char* text, int32_t id);
// Name and password of 40 characters each; -7103 when either is wrong.
[[nodiscard]] Result VDXAuthenticateUser(const char* name, const char* password, int32_t* user);

// ---- Logs
[[nodiscard]] Result VDXAdd2Journal(Tag tag, int32_t flags, int32_t first, int32_t second, int32_t result,
                                    const char* text);
[[nodiscard]] Result VDXAdd_Internal_Err(Tag tag, int32_t code, int32_t second_code, const char* text);
[[nodiscard]] Result VDXSetJournalMode(int32_t mode);
[[nodiscard]] Result VDXDumpJournal();
// Empties the article change log; its ids start again from 1.
[[nodiscard]] Result VDXKillArchivioPLU();
// They bracket the carry-forwards; clearing a set flag 2 or 8 runs what the rules registered for it.
[[nodiscard]] Result VDXSetCommonFlag(int32_t flag);
[[nodiscard]] Result VDXClearCommonFlag(int32_t flag);

// ---- The change file
// 0: this client's changes are not recorded; -1: they are.
[[nodiscard]] Result VDXSetAutoExpMode(int32_t mode);
// Holds the lines in the archive while the file is sent; the open releases them.
[[nodiscard]] Result VDXServerCloseAutoExport();
[[nodiscard]] Result VDXServerOpenAutoExport();

} // namespace velto
