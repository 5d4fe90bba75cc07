/*
 * Builds an XML document in memory on libxml2's text writer. The constructor sets up buffer and
 * writer and starts the document; the writing calls add to it, and each result passes through
 * `check`, which turns a negative one into a lasting failure that makes later calls do nothing.
 * `finish` comes last: it ends the document, frees the writer and copies the text out.
 */
#include "app/einvoice/xml_writer.h"

#include "platform/core/text.h"

#include <libxml/xmlwriter.h>

namespace velto {

namespace {

// Borrows the string's memory: a temporary passed here lives until the end of the full call, which
// is long enough for libxml2 to use it.
const xmlChar* xml(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// A field an older program never filled ends in NULs rather than blanks.
std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

} // namespace

struct XmlWriter::Handles
{
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;
    ~Handles()
    {
        // The writer goes first, because freeing it still flushes into the buffer.
        if (writer)
            xmlFreeTextWriter(writer);
        if (buffer)
            xmlBufferFree(buffer);
    }
};

XmlWriter::XmlWriter() : handles_(std::make_unique<Handles>())
{
    handles_->buffer = xmlBufferCreate();
    if (handles_->buffer)
        handles_->writer = xmlNewTextWriterMemory(handles_->buffer, 0);
    // Also catches a buffer that could not be made, as the writer is then still null.
    if (!handles_->writer) {
        failed_ = true;
        return;
    }
    check(xmlTextWriterSetIndentString(handles_->writer, xml("\t")));
    check(xmlTextWriterSetIndent(handles_->writer, 1));
    check(xmlTextWriterStartDocument(handles_->writer, nullptr, "UTF-8", nullptr));
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::check(int result)
{
    if (result < 0)
        failed_ = true;
}

void XmlWriter::open(std::string_view name)
{
    if (!failed_)
        check(xmlTextWriterStartElement(handles_->writer, xml(std::string(name))));
}

void XmlWriter::close()
{
    if (!failed_)
        check(xmlTextWriterEndElement(handles_->writer));
}

void XmlWriter::attribute(std::string_view name, std::string_view value)
{
    if (!failed_)
        check(xmlTextWriterWriteAttribute(handles_->writer, xml(std::string(name)),
                                          xml(cp1252_to_utf8(value))));
}

void XmlWriter::element(std::string_view name, std::string_view text)
{
    if (!failed_)
        check(xmlTextWriterWriteElement(handles_->writer, xml(std::string(name)), xml(cp1252_to_utf8(text))));
}

void XmlWriter::trimmed(std::string_view name, std::string_view field, size_t width)
{
    // The cut comes before the trim and counts Windows-1252 bytes, one per character, so an
    // accented letter that takes two bytes in UTF-8 still counts as one.
    element(name, trim_end(field.substr(0, width)));
}

std::optional<std::string> XmlWriter::finish()
{
    if (!failed_)
        check(xmlTextWriterEndDocument(handles_->writer));
    if (failed_)
        return std::nullopt;
    // The writer flushes into the buffer as it is freed.
    xmlFreeTextWriter(handles_->writer);
    // Cleared so that the destructor of Handles does not free it again.
    handles_->writer = nullptr;
    const xmlChar* content = xmlBufferContent(handles_->buffer);
    if (!content)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(content),
                       static_cast<size_t>(xmlBufferLength(handles_->buffer)));
}

} // namespace velto
