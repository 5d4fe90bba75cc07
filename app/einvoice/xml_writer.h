#pragma once
// An XML document written element by element into memory, indented with one
// tab per level. Texts come in Windows-1252, as records hold them, and are
// written as UTF-8. Every call of the underlying writer is checked: once one
// fails the writer stays failed, and `finish` gives no text, so that a
// document cut short is never taken for a whole one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

class XmlWriter
{
public:
    XmlWriter();
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void open(std::string_view name);
    void close();
    void attribute(std::string_view name, std::string_view value);
    // An element with its text, which may be empty.
    void element(std::string_view name, std::string_view text);
    // An element whose text is a fixed-width field's first `width` characters, its trailing blanks dropped.
    void trimmed(std::string_view name, std::string_view field, size_t width);

    bool failed() const { return failed_; }
    // Closes what is open and ends the document; none once a call failed.
    std::optional<std::string> finish();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    bool failed_ = false;
    void check(int result);
};

} // namespace velto
