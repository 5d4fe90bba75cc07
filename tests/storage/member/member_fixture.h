#pragma once
// An open member container in a fresh folder, with helpers to write and read
// whole members and to damage the file while it is closed.

#include "storage/container/cache.h"
#include "storage/container/test_files.h"
#include "storage/member/copy.h"
#include "storage/member/members.h"

#include <fstream>
#include <string>
#include <vector>

namespace velto::testing {

// Bytes that differ from one position to the next and from block to block.
inline std::string pattern(size_t length, unsigned seed = 7)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 1004 + seed) & 0xFF);
    return bytes;
}

class MemberTest : public ContainerTest
{
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        ASSERT_EQ(FICreateMemberContainer(nullptr, spec(), Tag("VELT"), Tag("ARCH")), 0);
        ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    }
    void TearDown() override
    {
        if (archive.file)
            static_cast<void>(FICloseMemberContainer(archive));
        ContainerTest::TearDown();
    }
    void reopen()
    {
        ASSERT_EQ(FICloseMemberContainer(archive), 0);
        ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    }
    void close() { ASSERT_EQ(FICloseMemberContainer(archive), 0); }

    // Creates the member (unless it is there) and writes `bytes` at its start.
    void write_member(std::string_view name, const std::string& bytes)
    {
        BlockOffset id = 0;
        if (find_member(archive, name, id) == member_not_found) {
            ASSERT_EQ(FICreateMember(archive, name, 1, Tag("TEXT")), 0);
        }
        FIMemberHandle* member = FIOpenMemberStream(archive, name, fa_read | fa_write);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(FIWriteMember(*member, bytes.data(), int32_t(bytes.size()), fa_from_start, 0),
                  int32_t(bytes.size()));
        EXPECT_EQ(FICloseMember(member), 0);
    }
    std::string read_member(std::string_view name)
    {
        FIMemberHandle* member = FIOpenMemberStream(archive, name, fa_read);
        EXPECT_NE(member, nullptr);
        if (!member)
            return {};
        std::string bytes(size_t(FIGetMemberLength(*member)), '\0');
        EXPECT_EQ(FIReadMember(*member, bytes.data(), int32_t(bytes.size()), fa_from_start, 0),
                  int32_t(bytes.size()));
        EXPECT_EQ(FICloseMember(member), 0);
        return bytes;
    }
    FIMemberDesc desc_of(std::string_view name, BlockOffset* id = nullptr)
    {
        FIMemberDesc desc;
        EXPECT_EQ(FIGetMemberDesc(archive, name, desc, id), 0);
        return desc;
    }
    // A copy of a block as the cache or the file has it.
    BlockImage block(BlockOffset offset)
    {
        BlockImage image{};
        EXPECT_EQ(FIGetBlockBytes(archive, offset, image), 0);
        return image;
    }

    // Plain files of the test folder.
    void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string read_file(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Overwrites bytes of the closed container file.
    void poke(uint32_t offset, const std::vector<uint8_t>& bytes)
    {
        std::fstream file(path(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(offset);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    FIMemberContainer archive;
};

inline std::vector<uint8_t> be32(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

} // namespace velto::testing
