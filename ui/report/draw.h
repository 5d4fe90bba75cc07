#pragma once
// Drawing one placed section on a page device, through the current graphics
// port that the device selected at begin-section; on a character device the
// section's character stream is played instead (text_render.h).

#include "ui/report/job.h"

#include <optional>
#include <string>
#include <vector>

namespace velto {

// `update` (null for printing) skips items outside it; 0 or the character renderer's result.
Result RPDrawSection(ReportJob& job, ReportSection& section, const Rect* update, int32_t mode);
void RPDrawSectionFrames(ReportJob& job, ReportSection& section);
void RPDrawItem(ReportJob& job, ReportSection& section, const ReportItem& item, const Rect& rect);
// The text of a field, page-number, date or time item; its width (or its
// length when the width is 0), or -1 when the field is not in the record.
int32_t RPFormatItemField(ReportJob& job, ReportSection& section, const ReportItem& item, std::string* text);
void RPDrawItemText(ReportJob& job, ReportSection& section, const ReportItem& item, const Rect& rect);
void RPDrawItemFrame(const ReportItem& item, const Rect& rect);
[[nodiscard]] Result RPGetPicture(ReportJob& job, int32_t id, MemHandle* picture);
void RPFreePictureCache(ReportJob& job);
Rect RPScaleRect(const ReportJob& job, const Rect& rect);
// 0 after running an expression item; 1 for any other item.
int32_t RPRunItemExpression(ReportJob& job, ReportSection& section, const ReportItem& item);

namespace report {

struct FieldValue
{
    std::vector<uint8_t> bytes;
    uint16_t type_word = 0;
};
// What a field, page-number, date or time kind shows; nullopt when the field is not in the record.
std::optional<FieldValue> field_value(ReportJob& job, ReportSection& section, int32_t kind,
                                      std::span<const uint32_t> subscripts);

} // namespace report

// Makes a section (and then its items) current for one scope.
class CurrentSection
{
public:
    CurrentSection(ReportJob& job, ReportSection& section) : job_(job), section_(job.section), item_(job.item)
    {
        job.section = &section;
    }
    ~CurrentSection()
    {
        job_.section = section_;
        job_.item = item_;
    }
    CurrentSection(const CurrentSection&) = delete;
    CurrentSection& operator=(const CurrentSection&) = delete;

private:
    ReportJob& job_;
    ReportSection* section_;
    const ReportItem* item_;
};

} // namespace velto
