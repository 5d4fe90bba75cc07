// The stored layouts: what the compiler writes is read and written back byte
// for byte, and a damaged 'prla' or 'prmd' is refused whole.
#include "platform/files/temp_folder.h"
#include "platform/resources/resource_file.h"
#include "report_fixture.h"

#include <functional>

namespace velto {
namespace {

using namespace velto::testing;

// Hands out a private copy of a compiled resource, which callers may spoil without touching the
// registered bytes. A missing resource fails the test and yields an empty vector instead of a null
// dereference.
std::vector<uint8_t> resource(Tag type, int32_t id)
{
    (void)movement_layout(); // registers the compiled resources
    const ProgramResource* found = OSLoadResource(type, id, nullptr);
    EXPECT_NE(found, nullptr);
    return found ? std::vector<uint8_t>(found->bytes.begin(), found->bytes.end()) : std::vector<uint8_t>{};
}

// Sections are numbered from their layout's id, 32 apart: a layout with id 2 would have its four
// sections at 65 to 68.
constexpr int32_t first_section = MovementList::id * 32 + 1;

TEST(ReportLayout, CompiledResourcesReadAndWriteBackExactly)
{
    std::vector<uint8_t> stored = resource(layout_resource_type, MovementList::id);
    StoredLayoutHeader header;
    ASSERT_EQ(read_layout_header(stored, &header), 0);
    // Comparing the rewritten bytes with the stored ones catches a field that the reader drops or
    // the writer alters, without listing the fields here.
    EXPECT_EQ(write_layout_header(header.layout, header.section_ids), stored);
    ASSERT_EQ(header.section_ids.size(), 4u);
    for (int32_t id : header.section_ids) {
        std::vector<uint8_t> bytes = resource(section_resource_type, id);
        ReportSection section;
        ASSERT_EQ(read_report_section(bytes, &section), 0) << id;
        EXPECT_EQ(write_report_section(section), bytes) << id;
    }
}

TEST(ReportLayout, ALayoutLoadsFromAResourceFile)
{
    testing::TempFolder folder;
    FileSpec spec = folder.spec("Moduli.tprf");
    RFFile rf;
    ASSERT_EQ(RFCreateFile(spec, "VELT", "TPRF", rf_create_replace), 0);
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    std::vector<uint8_t> header = resource(layout_resource_type, MovementList::id);
    ASSERT_EQ(RFPutResource(rf, layout_resource_type, MovementList::id, header.data(),
                            static_cast<int32_t>(header.size())),
              0);
    // The header only names its sections by id, so all four have to be stored under the same ids
    // for the load to succeed.
    for (int32_t id = first_section; id < first_section + 4; ++id) {
        std::vector<uint8_t> section = resource(section_resource_type, id);
        ASSERT_EQ(RFPutResource(rf, section_resource_type, id, section.data(),
                                static_cast<int32_t>(section.size())),
                  0);
    }
    auto layout = RPLoadLayout(rf, MovementList::id);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->name, "Elenco movimenti di cassa");
    EXPECT_EQ(layout->body, MovementList::sections::rows);
    EXPECT_EQ(layout->sections.size(), 4u);
    // No header was stored under the next id, so the answer is a null layout.
    EXPECT_EQ(RPLoadLayout(rf, MovementList::id + 1), nullptr);
    EXPECT_EQ(RFCloseFile(rf), 0);
}

TEST(ReportLayout, SectionsAreFoundByTagOrPosition)
{
    auto layout = movement_layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->find(MovementList::sections::totals), &layout->sections[2]);
    // A small number in place of a tag is a position counted from 1: 2 gives sections[1], while 5
    // is one past the four sections and finds nothing.
    EXPECT_EQ(layout->find(Tag(2)), &layout->sections[1]);
    EXPECT_EQ(layout->find(Tag(5)), nullptr);
    EXPECT_EQ(layout->find(Tag("NONE")), nullptr);
    EXPECT_EQ(layout->used(), layout_header_size + layout->sections[0].size + layout->sections[1].size +
                                  layout->sections[2].size + layout->sections[3].size);
}

TEST(ReportLayout, AppendingGrowsTheCapacityInSteps)
{
    auto layout = RPNewLayout(0, 1, "Prova", 0);
    EXPECT_EQ(layout->capacity, 512);
    ReportSection big;
    big.size = 2000;
    ASSERT_EQ(RPAppendSection(*layout, big), 0);
    // The capacity grows in steps of 512: the 160 bytes of header and 2000 of section need 2160,
    // four steps give only 2048, so it becomes five, 2560.
    EXPECT_EQ(layout->capacity, 2560);
    EXPECT_EQ(layout->used(), 2160u);
}

// Overwrites four bytes in the machine's byte order. The vector isn't grown, so at + 4 must not
// exceed its size; memcpy also allows offsets that aren't aligned.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// One way of spoiling a stored resource: `spoil` edits the bytes of a resource of the given type
// in place, and `what` names the case when the expectation fails.
struct Damage
{
    const char* what;
    Tag type;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

TEST(ReportLayout, ADamagedLayoutIsRefusedWhole)
{
    // Offsets count from the start of the resource. Values set as byte pairs are 16 bits with the
    // low byte first: 0xFF, 0x7F makes 32767 descriptors, and 0x00, 0x01 makes a field offset of
    // 256. Each entry breaks one thing, so that a refusal can be traced to it.
    const Damage damages[] = {
        {"a header cut short", layout_resource_type, [](auto& b) { b.resize(100); }},
        {"more section ids than bytes", layout_resource_type, [](auto& b) { put32(b, 152, 1000); }},
        {"a second list past the end", layout_resource_type, [](auto& b) { put32(b, 156, 3); }},
        {"a section cut short", section_resource_type, [](auto& b) { b.resize(60); }},
        {"a data offset past the bytes", section_resource_type, [](auto& b) { put32(b, 16, 100000); }},
        {"a size below the record", section_resource_type, [](auto& b) { put32(b, 12, 96); }},
        {"more descriptors than bytes", section_resource_type, [](auto& b) { b[84] = 0xFF, b[85] = 0x7F; }},
        {"an item running past the section", section_resource_type,
         [](auto& b) {
             // Where the items start is itself stored, at offset 72, so it is read first. The
             // length of the first item then becomes 0x7FFE, or 32766: far too long, yet even, so
             // oddness can't be the reason for the refusal.
             uint32_t items = 0;
             std::memcpy(&items, b.data() + 72, 4);
             b[items + 8] = 0xFE, b[items + 9] = 0x7F;
         }},
        {"more items than bytes", section_resource_type, [](auto& b) { put32(b, 68, 5000); }},
        {"a stream without its end", section_resource_type, [](auto& b) { b.back() = 'x'; }},
        {"a field past the record", section_resource_type,
         [](auto& b) { b[96 + 8] = 0x00, b[96 + 9] = 0x01; }}, // the first descriptor's offset
    };
    for (const Damage& damage : damages) {
        // Stands in for a resource file. It fetches a fresh copy on every call, so the damage of
        // one case doesn't leak into the next.
        ResourceSource source = [&](Tag type, int32_t id) -> std::optional<std::vector<uint8_t>> {
            std::vector<uint8_t> bytes = resource(type, id);
            // Of the sections only the first is spoiled; the header and the other three stay good,
            // and the whole layout must still come back null.
            if (type == damage.type && (type == layout_resource_type || id == first_section))
                damage.spoil(bytes);
            return bytes;
        };
        EXPECT_EQ(RPLoadLayoutFrom(source, MovementList::id), nullptr) << damage.what;
    }
    // Here the bytes that arrive are all good, but the second section is absent: the header
    // promises four, and three must not pass as a layout.
    ResourceSource missing = [](Tag type, int32_t id) -> std::optional<std::vector<uint8_t>> {
        if (type == section_resource_type && id == first_section + 1)
            return std::nullopt;
        return resource(type, id);
    };
    EXPECT_EQ(RPLoadLayoutFrom(missing, MovementList::id), nullptr) << "a missing section";
}

} // namespace
} // namespace velto

namespace velto {
namespace {

TEST(ReportPictures, APictureIsLoadedOncePerJob)
{
    testing::TempFolder folder;
    FileSpec spec = folder.spec("Figure.tprf");
    RFFile rf;
    ASSERT_EQ(RFCreateFile(spec, "VELT", "TPRF", rf_create_replace), 0);
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    // Any four bytes will do as a picture here: the test looks at the handle and its size, not at
    // an image.
    ASSERT_EQ(RFPutResource(rf, Tag("pict"), 5, "logo", 4), 0);
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, nullptr), 0);
    (void)RPSetPictureFile(job, &rf);
    MemHandle first = null_handle, again = null_handle, none = null_handle;
    ASSERT_EQ(RPGetPicture(job, 5, &first), 0);
    ASSERT_EQ(RPGetPicture(job, 5, &again), 0);
    // An equal handle and a single entry in the job's list show that the second request was served
    // from the list, not loaded again.
    EXPECT_EQ(first, again);
    EXPECT_EQ(job.pictures.size(), 1u);
    EXPECT_EQ(MHGetHandleSize(first), 4u);
    // Number 6 was not stored in the file, so the request fails.
    EXPECT_TRUE(failed(RPGetPicture(job, 6, &none)));
    // Ending the job empties its picture list. The file is closed after that, since the job was
    // given a pointer to it.
    EXPECT_EQ(RPEndJob(job), 0);
    EXPECT_TRUE(job.pictures.empty());
    EXPECT_EQ(RFCloseFile(rf), 0);
}

} // namespace
} // namespace velto
