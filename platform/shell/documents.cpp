/*
 * Builds and serves the list of documents kept in app_record(). The list is filled either at once
 * from the arguments or by a reset followed by additions, and it is handed over by moving it out,
 * which leaves the record empty. Checking works on a list the caller passes, and notes a file's
 * kind or its error in the entry itself.
 */
#include "platform/shell/app.h"

#include <filesystem>
#include <new>

namespace velto {

namespace {

// The special flag is tested first, so it wins when the folder flag is set too.
uint32_t document_kind(const FileInfo& info)
{
    if (info.flags & file_info_special)
        return document_special;
    return info.flags & file_is_folder ? document_folder : document_file;
}

Result check_document(DocumentEntry& entry)
{
    entry.error = FAGetFileInfo(&entry.spec, &entry.info);
    if (failed(entry.error)) {
        entry.kind_flags |= document_failed;
        return entry.error;
    }
    entry.kind_flags |= document_kind(entry.info);
    return 0;
}

// A relative path names a file of the folder the program was started in, whatever folder it reads
// from later.
std::string whole_path(const std::string& argument)
{
    // The error_code form fails without an exception, and the argument is then used as given. The
    // normal form is made from the text alone: "a/../b" becomes "b" without a look at the disk.
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(argument, error);
    return error ? argument : whole.lexically_normal().string();
}

} // namespace

// The last 64 arguments that can be paths; an argument too long for a file
// specification names no document. Found ones replace any earlier list.
Result SHCollectDocuments(const std::vector<std::string>& arguments)
{
    // With a limit of 64, 70 arguments give 6, so those at 6 to 69 are read.
    size_t skip = arguments.size() > max_documents ? arguments.size() - max_documents : 0;
    DocumentList documents;
    try {
        for (size_t i = skip; i < arguments.size(); ++i) {
            DocumentEntry entry;
            if (!arguments[i].empty() &&
                succeeded(FAPathToFileSpec(&entry.spec, whole_path(arguments[i]), true)))
                documents.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        return GEN_ERR_NO_MEMORY;
    }
    // When nothing was found the earlier list stays.
    if (!documents.empty())
        app_record().documents = std::move(documents);
    return 0;
}

Result SHCheckDocuments(DocumentList* list)
{
    if (!list)
        return GEN_ERR_NULL_POINTER;
    // A failure does not stop the loop: later entries still get their kind or error, and the first
    // error is returned.
    Result first = 0;
    for (DocumentEntry& entry : *list)
        if (Result result = check_document(entry); failed(result) && first == 0)
            first = result;
    return first;
}

int32_t SHTakeDocumentList(DocumentList* list)
{
    DocumentList& documents = app_record().documents;
    *list = std::move(documents);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    documents.clear();
    return static_cast<int32_t>(list->size());
}

Result SHResetDocumentList(int32_t room)
{
    // The new list is reserved apart, so running out of memory leaves the old one untouched.
    DocumentList fresh;
    try {
        fresh.reserve(static_cast<size_t>(room < 0 ? 0 : room));
    } catch (const std::exception&) {
        return GEN_ERR_NO_MEMORY;
    }
    app_record().documents = std::move(fresh);
    return 0;
}

Result SHAddDocument(const DocumentEntry& entry)
{
    try {
        app_record().documents.push_back(entry);
    } catch (const std::exception&) {
        return GEN_ERR_NO_MEMORY;
    }
    return 0;
}

int32_t SHDocumentCount(const DocumentList& list)
{
    return static_cast<int32_t>(list.size());
}

const DocumentEntry* SHDocumentAt(const DocumentList& list, int32_t n)
{
    // Numbers start at 1: n = 1 gives index 0, while 0, negative numbers and those past the end
    // give null.
    return n >= 1 && n <= SHDocumentCount(list) ? &list[static_cast<size_t>(n - 1)] : nullptr;
}

Result SHGetDocument(const DocumentList* list, int32_t n, DocumentEntry* out)
{
    if (!list || !out)
        return GEN_ERR_NULL_POINTER;
    const DocumentEntry* entry = SHDocumentAt(*list, n);
    if (!entry)
        return GEN_ERR_OUT_OF_RANGE;
    *out = *entry;
    return 0;
}

} // namespace velto
