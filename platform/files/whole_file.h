#pragma once
// Whole files brought into memory: the bytes of a file into a growable
// buffer, XML documents parsed from a file, and copies of the program's own
// resources.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/buffer.h"
#include "platform/files/file_info.h"
#include "platform/files/file_spec.h"

#include <cstddef>
#include <span>
#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace velto {

// Appends the whole file to buf, chunk bytes at a time (0: 1 MB, negative:
// 1,997,152, at most 2 MB). The progress procedure hears (user, -1, length)
// first and (user, bytes so far, length) after each chunk; non-zero stops.
[[nodiscard]] Result UTReadFileToBuffer(DDSBuffer* buf, const FileSpec* spec, int32_t chunk,
                                        FileProgress progress, Param user);
// The whole file as text; `text` is left as it was when the file cannot be read.
[[nodiscard]] Result read_file_text(const FileSpec& spec, std::string& text);

using XmlDocument = _xmlDoc;
using XmlNode = _xmlNode;
// Null when the file cannot be read or parsed.
XmlDocument* UTXmlReadFile(const FileSpec* spec);
void UTXmlFreeDoc(XmlDocument* document);
XmlNode* UTXmlGetRoot(XmlDocument* document);
// The text of a node list; the caller frees it with UTXmlFreeText.
unsigned char* UTXmlNodeText(XmlDocument* document, XmlNode* list, bool in_line);
void UTXmlFreeText(unsigned char* text);
void UTXmlCleanup();

// The program's resources, from the table linked into it: the bytes of the
// resource of a type and name, or an empty span when there is none.
using ResourceLookup = std::span<const std::byte> (*)(Tag type, std::string_view name);
void set_resource_lookup(ResourceLookup lookup);
// A new fixed block with a copy of the resource named `name`, or "#number"
// when name is null; null when it is missing or memory is short.
void* OSLoadResourceCopy(Tag type, int number, const char* name);
// The block resized, moved when it must grow; null when memory is short
// (the old block then stays as it was).
void* OSResizeResourceCopy(void* block, size_t size);
void OSFreeResourceCopy(void* block);

} // namespace velto
