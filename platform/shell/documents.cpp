#include "platform/shell/app.h"

namespace velto {

DocumentList collect_documents(const std::vector<std::string>& arguments)
{
    size_t skip = arguments.size() > max_documents ? arguments.size() - max_documents : 0;
    DocumentList documents;
    for (size_t i = skip; i < arguments.size(); ++i)
        if (!arguments[i].empty())
            documents.push_back(DocumentEntry{0, 0, arguments[i]});
    return documents;
}

int32_t SHTakeDocumentList(DocumentList* list)
{
    DocumentList& documents = app_record().documents;
    *list = std::move(documents);
    documents.clear();
    return static_cast<int32_t>(list->size());
}

Result SHResetDocumentList(int32_t room)
{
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
