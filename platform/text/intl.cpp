/*
 * Keeps the international settings as a constant table of tags and defaults, with the current
 * values in a second array at the same indexes. Setting, getting and the named readers all find
 * the index by tag, then load or store one atomic value. Each value stands alone: a thread reading
 * during a reset may see some settings old and others new.
 */
#include "platform/text/intl.h"

#include <array>
#include <atomic>
#include <utility>

namespace velto {

namespace {

struct Setting
{
    Tag tag;
    uint16_t default_value;
};

// The order matters: UTSetIntlSetting protects index 0, and precision_class counts on from 'pcl1',
// so the six classes must stay together in sequence.
constexpr std::array<Setting, 12> settings = {{
    {Tag("vers"), 100},
    {Tag("decp"), ','},
    {Tag("sepm"), '.'},
    {Tag("pcl1"), 0},
    {Tag("pcl2"), 0},
    {Tag("pcl3"), 0},
    {Tag("pcl4"), 0},
    {Tag("pcl5"), 0},
    {Tag("pcl6"), 0},
    {Tag("sepd"), '/'},
    {Tag("sept"), ':'},
    {Tag("secr"), '*'},
}};

using SettingValues = std::array<std::atomic<uint16_t>, settings.size()>;

// Atomics cannot be copied, so the array is built in place from the table's defaults.
template <size_t... index>
constexpr SettingValues default_values(std::index_sequence<index...>)
{
    return {settings[index].default_value...};
}

// Worker threads read the settings too; relaxed atomics keep those reads sound.
SettingValues values = default_values(std::make_index_sequence<settings.size()>());

int index_of(Tag tag)
{
    for (size_t i = 0; i < settings.size(); ++i)
        if (settings[i].tag == tag)
            return static_cast<int>(i);
    return -1;
}

// The tag must be in the table, as the index is used unchecked.
char setting_char(Tag tag)
{
    return static_cast<char>(values[index_of(tag)].load(std::memory_order_relaxed));
}

} // namespace

Result UTSetIntlSetting(Tag tag, int32_t value)
{
    int index = index_of(tag);
    if (index <= 0) // unknown, or the read-only version
        return GEN_ERR_BAD_PARAM;
    // Only the low 16 bits are kept: 65580 is stored as 44.
    values[index].store(static_cast<uint16_t>(value), std::memory_order_relaxed);
    return 0;
}

Result UTGetIntlSetting(Tag tag, int32_t* value)
{
    int index = index_of(tag);
    if (index < 0 || !value)
        return GEN_ERR_BAD_PARAM;
    *value = values[index].load(std::memory_order_relaxed);
    return 0;
}

void UTResetIntlSettings()
{
    for (size_t i = 0; i < settings.size(); ++i)
        values[i].store(settings[i].default_value, std::memory_order_relaxed);
}

char decimal_point()
{
    return setting_char(Tag("decp"));
}
char thousands_separator()
{
    return setting_char(Tag("sepm"));
}
char date_separator()
{
    return setting_char(Tag("sepd"));
}
char time_separator()
{
    return setting_char(Tag("sept"));
}
char secret_mask_char()
{
    return setting_char(Tag("secr"));
}

int precision_class(int number)
{
    if (number < 1 || number > 6)
        return 0;
    // Class 3 reads index 3 + 3 - 1 = 5, which is 'pcl3'.
    return values[index_of(Tag("pcl1")) + number - 1].load(std::memory_order_relaxed);
}

} // namespace velto
