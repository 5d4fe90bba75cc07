// Pictures: a BMP file beside the source, read by the framework's own reader,
// or a small bitmap drawn in the source with one character for each colour.
// Both become a 'pict': the picture header, then the bitmap's rows.
#include "menus.h"
#include "platform/core/memory.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/picture.h"

#include <filesystem>
#include <map>

namespace velto::rc {
namespace {

// Pictures without a stated number are given one from here upwards by resolve_pictures.
constexpr int32_t first_computed_number = 2000;

// `colour X RRGGBB`
bool read_colour(const Line& line, PictureSource& picture, Diagnostics& diagnostics)
{
    // The "0x" in front makes number_of read the digits as hexadecimal: FF8000 becomes 0xFF8000.
    // The length test below is still needed, since a shorter word such as FFF is a valid number
    // too.
    auto value = line.has(2) ? number_of("0x" + line.word(2)) : std::nullopt;
    if (line.tokens.size() != 3 || line.word(1).size() != 1 || line.word(2).size() != 6 || !value)
        return diagnostics.error(line.where, "expected colour, one character and its colour as RRGGBB"),
               false;
    // emplace leaves an existing entry alone, so the first colour given to a character stays and
    // the second is reported.
    if (!picture.colours.emplace(line.word(1)[0], static_cast<uint32_t>(*value)).second)
        return diagnostics.error(line.where, "the character '" + line.word(1) + "' has a colour already"),
               false;
    return true;
}

// Colours and rows may be mixed in any order, since the characters are matched to colours later,
// in check_rows. row_lines grows in step with rows, so that row i can be reported at its own line.
void read_rows(const Line& head, PictureSource& picture, Diagnostics& diagnostics)
{
    for (const Line& line : head.children) {
        if (!line.tokens[0].quoted && line.word(0) == "colour") {
            read_colour(line, picture, diagnostics);
        } else if (line.tokens.size() == 1 && line.tokens[0].quoted) {
            picture.rows.push_back(line.word(0));
            picture.row_lines.push_back(line.where);
        } else {
            diagnostics.error(line.where, "expected colour or a row of the picture in double quotes");
        }
    }
}

// Rows as stored: bottom row first, four bytes a pixel (blue, green, red, 0).
std::string pixels_of(const PictureSource& picture)
{
    std::string out;
    for (auto row = picture.rows.rbegin(); row != picture.rows.rend(); ++row)
        for (char c : *row) {
            // at() throws for a character without a colour, so check_rows must have passed before
            // the pixels are made.
            uint32_t rgb = picture.colours.at(c);
            // The lowest byte goes first: 0xFF8000 is stored as 00 80 FF 00. With four bytes a
            // pixel a row's length is a multiple of four, so the rows need no padding.
            out += {static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF),
                    static_cast<char>((rgb >> 16) & 0xFF), '\0'};
        }
    return out;
}

// Takes the handle over, so a caller must not use it afterwards. The lock is declared after the
// owner and therefore ends before it. A lock that fails gives an empty string, which
// compile_pictures treats as an error.
std::string bytes_of(MemHandle handle)
{
    OwnedHandle owned(handle);
    HandleLock lock(owned.get());
    return lock ? std::string(lock.get<const char>(), MHGetHandleSize(owned.get())) : std::string();
}

std::string drawn_picture(const PictureSource& picture)
{
    PictureInfo info;
    // The first row gives the width, so there must be at least one row, and the others must be as
    // long. read_picture and check_rows test for that.
    info.width = static_cast<int32_t>(picture.rows.front().size());
    info.height = static_cast<int32_t>(picture.rows.size());
    std::string rows = pixels_of(picture);
    // The span only points into `rows`, which has to live until store_picture returns.
    auto span = std::span(reinterpret_cast<const uint8_t*>(rows.data()), rows.size());
    return bytes_of(store_picture(null_handle, info, {}, span));
}

std::optional<std::string> file_picture(const PictureSource& picture)
{
    // The path is relative to the folder of the source that names the picture, not to the current
    // directory; an absolute path in the source replaces that folder.
    std::filesystem::path path = std::filesystem::path(*picture.where.file).parent_path() / picture.file;
    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, path.string(), true)))
        return std::nullopt;
    // Starts as a handle of size 0 that the reader fills. On failure OwnedHandle still has it; on
    // success release() passes it to bytes_of.
    OwnedHandle handle(MHAllocHandle(0));
    if (failed(OSReadBMPFile(&spec, handle.get())))
        return std::nullopt;
    return bytes_of(handle.release());
}

// Reports each row of another width, but stops at the first character without a colour. A picture
// from a file has no rows and passes untouched.
void check_rows(const PictureSource& picture, Diagnostics& diagnostics)
{
    for (size_t i = 0; i < picture.rows.size(); ++i) {
        if (picture.rows[i].size() != picture.rows.front().size())
            diagnostics.error(picture.row_lines[i], "every row of a picture is as wide as the first");
        for (char c : picture.rows[i])
            if (!picture.colours.count(c))
                return diagnostics.error(picture.row_lines[i], std::string("'") + c + "' has no colour");
    }
}

} // namespace

// `picture [N] name ["file.bmp"]`, with its colours and rows under it when drawn.
void read_picture(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    PictureSource picture{line.where};
    picture.unit = unit;
    size_t at = 1;
    // The number may be left out: when the second word is no number it is read as the name, and
    // picture.number keeps its 0, the mark for "to be computed".
    if (auto number = line.has(at) && !line.tokens[at].quoted ? number_of(line.word(at)) : std::nullopt) {
        if (*number < 1 || *number > 0x7FFF)
            return diagnostics.error(line.where, "a picture's number runs from 1 to 32767");
        picture.number = static_cast<int32_t>(*number);
        ++at;
    }
    if (!line.has(at) || line.tokens[at].quoted || !is_lower_name(line.word(at)))
        return diagnostics.error(line.where, "expected the picture's name in lower case");
    picture.name = line.word(at++);
    if (line.has(at) && line.tokens[at].quoted)
        picture.file = line.word(at++);
    if (line.has(at))
        return diagnostics.error(line.where, "expected the end of the line, not '" + line.word(at) + "'");
    if (picture.file.empty())
        read_rows(line, picture, diagnostics);
    if (picture.file.empty() == picture.rows.empty())
        return diagnostics.error(line.where, picture.file.empty()
                                                 ? "a picture is a BMP file or rows under it"
                                                 : "a picture from a file has nothing under it");
    build.menus.pictures.push_back(std::move(picture));
}

// Works in two passes. The first collects the stated numbers of all pictures, the second fills the
// gaps; in a single pass a computed number could take one that a later picture states.
void resolve_pictures(Build& build, Diagnostics& diagnostics)
{
    std::map<int32_t, Where> numbers;
    std::map<std::string, Where> names;
    for (PictureSource& picture : build.menus.pictures) {
        check_rows(picture, diagnostics);
        // The name becomes a constant in the generated header, where a keyword would not compile.
        if (is_cpp_keyword(picture.name))
            diagnostics.error(picture.where, "'" + picture.name + "' is a word of C++; choose another name");
        if (!names.emplace(picture.name, picture.where).second)
            diagnostics.error(picture.where, "the picture " + picture.name + " is declared twice");
        if (picture.number && !numbers.emplace(picture.number, picture.where).second)
            diagnostics.error(picture.where,
                              "picture " + std::to_string(picture.number) + " is declared twice");
    }
    int32_t next = first_computed_number;
    for (PictureSource& picture : build.menus.pictures)
        if (!picture.number) {
            // With 2000 and 2002 stated, two pictures without a number get 2001 and 2003. The
            // number just given is put into the map, which is what moves the search on for the
            // next picture.
            while (numbers.count(next))
                ++next;
            picture.number = next;
            numbers.emplace(next, picture.where);
        }
}

// Runs after resolve_pictures: the resource's name is made from the final number, such as "#2001",
// and the rows must have been checked.
void compile_pictures(Build& build, Diagnostics& diagnostics)
{
    for (const PictureSource& picture : build.menus.pictures) {
        std::optional<std::string> bytes =
            picture.file.empty() ? drawn_picture(picture) : file_picture(picture);
        if (!bytes || bytes->empty())
            diagnostics.error(picture.where, "'" + picture.file + "' is no readable, uncompressed BMP file");
        else
            build.blobs.push_back({picture.where, "pict", "#" + std::to_string(picture.number), *bytes});
    }
}

void emit_picture_names(const Build& build, const std::string& unit, std::ostream& header)
{
    // Gathered in a stream of its own first, so that a unit without pictures gets no empty
    // namespace. An entry reads `inline constexpr int32_t logo = 2000;`.
    std::ostringstream names;
    for (const PictureSource& picture : build.menus.pictures)
        if (picture.unit == unit)
            names << "inline constexpr int32_t " << picture.name << " = " << picture.number << ";\n";
    if (!names.str().empty())
        header << "\nnamespace picture {\n" << names.str() << "} // namespace picture\n";
}

} // namespace velto::rc
