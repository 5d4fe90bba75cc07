/*
 * Brings whole files, XML documents and program resources into memory. File reads go through
 * UTReadFileToBuffer, which appends chunks to a growable buffer; the text and XML readers each
 * fill a buffer of their own and turn it into a string or a libxml2 tree. Resources come from a
 * lookup function that must be set before the first load, and each copy is a separate block that
 * its caller frees.
 */
#include "platform/files/whole_file.h"

#include "platform/files/file_access_detail.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <new>
#include <string>

namespace velto {

namespace {

constexpr int32_t xml_chunk = 102400;

} // namespace

Result UTReadFileToBuffer(DDSBuffer* buf, const FileSpec* spec, int32_t chunk, FileProgress progress,
                          Param user)
{
    if (!buf || !spec)
        return GEN_ERR_BAD_PARAM;
    int32_t size = transfer_chunk_size(chunk);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!bytes)
        return GEN_ERR_NO_MEMORY;
    FAFileHandle* file = FAOpenFile(spec, fa_read);
    if (!file)
        return FAGetLastError(nullptr);
    // Chunks appended before a failure or a stop stay in buf.
    Result result =
        read_in_chunks(file, {bytes.get(), static_cast<size_t>(size)}, progress, user, false,
                       [&](const char* data, int32_t count) { return DDSAppendData(buf, data, count); });
    // The file is closed whatever the read gave, and an error from reading takes precedence over
    // one from closing.
    Result closed = FACloseFile(file);
    return failed(result) ? result : closed;
}

Result read_file_text(const FileSpec& spec, std::string& text)
{
    DDSBuffer buffer;
    TRY(DDSInit(&buffer));
    BufferGuard guard(buffer);
    Result read = UTReadFileToBuffer(&buffer, &spec, 0, nullptr, 0);
    if (failed(read))
        return read;
    std::string bytes(static_cast<size_t>(DDSGetDataLen(&buffer)), '\0');
    (void)DDSReadData(&buffer, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    text = std::move(bytes);
    return read;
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
    // XML_PARSE_NONET keeps the parser from fetching anything over the network. The finished tree
    // does not point into the buffer, so it can be unlocked at once.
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

// The root belongs to the document and goes with it, so it is not freed separately.
XmlNode* UTXmlGetRoot(XmlDocument* document)
{
    return document ? xmlDocGetRootElement(document) : nullptr;
}

// With in_line set, entity references are replaced by their text; otherwise they stay in the form
// &name;.
unsigned char* UTXmlNodeText(XmlDocument* document, XmlNode* list, bool in_line)
{
    return xmlNodeListGetString(document, list, in_line ? 1 : 0);
}

void UTXmlFreeText(unsigned char* text)
{
    if (text)
        xmlFree(text);
}

// This clears the parser state of the whole process, so it belongs after the last use of libxml2.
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
    // Loaded once, so the null check and the call use the same function even if another thread
    // sets a new one.
    ResourceLookup lookup = resource_lookup.load();
    if (!lookup)
        return nullptr;
    // A name wins over the number; without one, number 128 is looked up as "#128".
    std::string key = name ? std::string(name) : "#" + std::to_string(number);
    std::span<const std::byte> bytes = lookup(type, key);
    if (bytes.empty())
        return nullptr;
    void* block = MHAllocPtr(bytes.size());
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// After success only the returned pointer may be used, since the old block may have been freed.
void* OSResizeResourceCopy(void* block, size_t size)
{
    if (!block)
        return nullptr;
    if (succeeded(MHResizePtr(block, size)))
        return block;
    // A fixed block cannot grow in place: the copy moves to a larger one.
    void* moved = MHAllocPtr(size);
    if (!moved)
        return nullptr;
    // The smaller size bounds the copy, and the old block is freed only once its bytes are in the
    // new one.
    std::memcpy(moved, block, std::min(size, MHGetPtrSize(block)));
    MHFreePtr(block);
    return moved;
}

void OSFreeResourceCopy(void* block)
{
    if (block)
        MHFreePtr(block);
}

} // namespace velto
