#include "platform/files/whole_file.h"

#include "platform/files/file_access.h"

#include <atomic>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <new>
#include <string>

namespace velto {

namespace {

constexpr int32_t largest_chunk = 0x200000;
constexpr int32_t usual_chunk = 0x100000;
constexpr int32_t negative_chunk = 1997152;
constexpr int32_t xml_chunk = 102400;

int32_t chunk_of(int32_t asked)
{
    if (asked == 0)
        return usual_chunk;
    return asked < 0 ? negative_chunk : std::min(asked, largest_chunk);
}

Result read_chunks(FAFileHandle* file, DDSBuffer* buf, char* chunk, int32_t size, FileProgress progress,
                   Param user)
{
    int32_t length = FAGetFileSize(file);
    if (progress && progress(user, -1, length))
        return GEN_ERR_CANCELLED;
    int32_t done = 0;
    for (;;) {
        int32_t got = FAReadFile(file, chunk, size, fa_from_position, 0);
        Result read = FAGetLastError(file);
        if (failed(read) && read != FA_ERR_EOF)
            return read;
        if (got == 0)
            return 0;
        if (Result appended = DDSAppendData(buf, chunk, got); failed(appended))
            return appended;
        done += got;
        if (progress && progress(user, done, length))
            return GEN_ERR_CANCELLED;
    }
}

} // namespace

Result UTReadFileToBuffer(DDSBuffer* buf, const FileSpec* spec, int32_t chunk, FileProgress progress,
                          Param user)
{
    if (!buf || !spec)
        return GEN_ERR_BAD_PARAM;
    int32_t size = chunk_of(chunk);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!bytes)
        return GEN_ERR_NO_MEMORY;
    FAFileHandle* file = FAOpenFile(spec, fa_read);
    if (!file)
        return FAGetLastError(nullptr);
    Result result = read_chunks(file, buf, bytes.get(), size, progress, user);
    Result closed = FACloseFile(file);
    return failed(result) ? result : closed;
}

// ---- XML -------------------------------------------------------------------------

XmlDocument* UTXmlReadFile(const FileSpec* spec)
{
    DDSBuffer buf{};
    if (failed(DDSInit(&buf)))
        return nullptr;
    BufferGuard guard(buf);
    if (failed(UTReadFileToBuffer(&buf, spec, xml_chunk, nullptr, 0)))
        return nullptr;
    const char* bytes = static_cast<const char*>(DDSLock(&buf, 0));
    XmlDocument* document =
        bytes ? xmlReadMemory(bytes, buf.length, nullptr, nullptr, XML_PARSE_NONET) : nullptr;
    DDSUnlock(&buf);
    return document;
}

void UTXmlFreeDoc(XmlDocument* document)
{
    if (document)
        xmlFreeDoc(document);
}

XmlNode* UTXmlGetRoot(XmlDocument* document)
{
    return document ? xmlDocGetRootElement(document) : nullptr;
}

unsigned char* UTXmlNodeText(XmlDocument* document, XmlNode* list, bool in_line)
{
    return xmlNodeListGetString(document, list, in_line ? 1 : 0);
}

void UTXmlFreeText(unsigned char* text)
{
    if (text)
        xmlFree(text);
}

void UTXmlCleanup()
{
    xmlCleanupParser();
}

// ---- Program resources -----------------------------------------------------------

namespace {
std::atomic<ResourceLookup> resource_lookup{nullptr};
}

void set_resource_lookup(ResourceLookup lookup)
{
    resource_lookup.store(lookup);
}

void* OSLoadResourceCopy(Tag type, int number, const char* name)
{
    ResourceLookup lookup = resource_lookup.load();
    if (!lookup)
        return nullptr;
    std::string key = name ? std::string(name) : "#" + std::to_string(number);
    std::span<const std::byte> bytes = lookup(type, key);
    if (bytes.empty())
        return nullptr;
    void* block = MHAllocPtr(bytes.size());
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void* OSResizeResourceCopy(void* block, size_t size)
{
    if (!block || failed(MHResizePtr(block, size)))
        return nullptr;
    return block;
}

void OSFreeResourceCopy(void* block)
{
    if (block)
        MHFreePtr(block);
}

} // namespace velto
