#pragma once
// The archive calls as the program makes them: a tag, then integers, pointers
// and lengths. Each goes to the process's one server (Server::instance()).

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

} // namespace velto
