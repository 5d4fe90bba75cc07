/*
 * Turns a placed report section into output, either as graphics calls, as item-by-item requests to
 * the device procedure, or as rendered text on a character device. RPDrawSection brackets the work
 * with begin-section and end-section, then resolves each item against the section's placed
 * rectangle, scales it to device units and passes it to the device or to RPDrawItem. The job
 * carries the shared state: the current section and item, the skip flags and the last placed
 * rectangle. Fonts, pens and clips go on a stack, so each push here is matched by a pop in reverse
 * order.
 */
#include "ui/report/draw.h"

#include "platform/graphics/bytes.h"
#include "platform/host/bitmaps.h"
#include "platform/host/draw_state.h"
#include "platform/host/text_draw.h"
#include "platform/resources/resource_file.h"
#include "platform/text/relative_rect.h"
#include "storage/keystore/store.h"
#include "storage/layout/field_text.h"
#include "ui/report/text_render.h"

#include <cstring>

namespace velto {

using namespace report;

namespace {

constexpr uint32_t skip_drawing = job_section_taken | job_page_skipped;
constexpr int32_t mode_below_last = 0x02;

Rect item_rect(const ReportJob& job, const ReportSection& s, const ReportItem& item)
{
    Rect out;
    OSResolveRelativeRect(item.spec, &out, s.placed);
    return RPScaleRect(job, out);
}

bool intersects(const Rect& a, const Rect& b)
{
    // Strict comparisons mean rectangles that only share an edge do not intersect: 0..10 and
    // 10..20 are apart.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool outside_update(const ReportItem& item, const Rect& rect, const Rect* update)
{
    // These cases are drawn whatever the update area. An expression has to run for its effects,
    // and an empty rectangle can still leave marks, as a horizontal line with no height does.
    if (!update || rect.empty() || item.is(ItemKind::expression) || item.is(ItemKind::picture))
        return false;
    return !intersects(rect, *update);
}

// Sends begin-section and end-section around a scope, and keeps point scaling on for it.
class SectionScope
{
public:
    SectionScope(ReportJob& job, SectionPass pass) : job_(job), pass_(pass)
    {
        // Scaling is switched on before the device hears of the section and put back only after
        // end-section, so both device calls run with it on.
        scaling_ = OSSetFontPointScaling(1);
        (void)job.device(job, RPDEV_BEGIN_SECTION, param_of(&pass_));
    }
    ~SectionScope()
    {
        (void)job_.device(job_, RPDEV_END_SECTION, param_of(&pass_));
        OSSetFontPointScaling(scaling_);
    }
    // A copy would send end-section and restore the scaling a second time.
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    ReportJob& job_;
    SectionPass pass_;
    int32_t scaling_ = 0;
};

void draw_item_with_fonts(ReportJob& job, ReportSection& s, const ReportItem& item, const Rect& rect)
{
    SavedFont own, bold;
    // The item's own font goes on before the bold step, which reads the current font; bold
    // therefore applies on top of the item's face and size instead of replacing them.
    if (item.flags & item_own_font) {
        FontSpec spec = item.font();
        OSPushFont(&own, &spec);
    }
    if (s.has(section_bold)) {
        // The current font's face and size, made bold.
        FontSpec current;
        OSGetFont(&current);
        FontSpec spec{keep_face, static_cast<uint8_t>(current.style | style_bold), keep_size};
        OSPushFont(&bold, &spec);
    }
    RPDrawItem(job, s, item, rect);
    // Fonts come off in the opposite order to the pushes, bold first.
    if (s.has(section_bold))
        OSPopFont(&bold);
    if (item.flags & item_own_font)
        OSPopFont(&own);
}

void draw_items(ReportJob& job, ReportSection& s, const Rect* update)
{
    // A device that draws items itself gets no section font from here and only the rectangle as
    // argument, so it has to take the item from job.item.
    bool by_device = job.has(job_device_draws_items);
    SavedFont section_font;
    if (!by_device)
        OSPushFont(&section_font, &s.font);
    for (const ReportItem& item : s.items) {
        // Set before the skip test, so job.item follows the loop even over items that are not
        // drawn.
        job.item = &item;
        Rect rect = item_rect(job, s, item);
        // The flags are read again for each item, because a device call or an expression run by an
        // earlier item may change them halfway through the section.
        if (job.has(skip_drawing) || outside_update(item, rect, update))
            continue;
        if (by_device)
            (void)job.device(job, RPDEV_DRAW_ITEM, param_of(&rect));
        else
            draw_item_with_fonts(job, s, item, rect);
    }
    if (!by_device)
        OSPopFont(&section_font);
}

// The item's pen, set for one scope unless it keeps the current one.
class ItemPen
{
public:
    explicit ItemPen(const ReportItem& item) : keep_(item.pen() & pen_keep_current)
    {
        // With the current pen kept, nothing is pushed, and the destructor tests the same member
        // so that it pops nothing.
        if (keep_)
            return;
        PenSpec spec;
        int32_t flags = pen_from_solid_black;
        // Width and pattern are filled in together with the flag that makes the push use them;
        // without either, the pen is plain solid black.
        if (item.pen() & pen_own_width)
            spec.width = item.pen_width(), flags |= pen_use_width;
        if (item.pen() & pen_dashed)
            spec.pattern = 2, flags |= pen_use_std_pattern;
        OSPushPenState(&pushed_, flags, &spec);
    }
    ~ItemPen()
    {
        if (!keep_)
            OSPopPenState(&pushed_);
    }
    ItemPen(const ItemPen&) = delete;
    ItemPen& operator=(const ItemPen&) = delete;

private:
    bool keep_;
    PushedPenState pushed_;
};

void draw_cancel_stroke(const Rect& r)
{
    PushedPenState pushed;
    OSPushPenState(&pushed, pen_from_solid_black, nullptr);
    // The stroke runs along the top edge, then diagonally from the top right corner to the bottom
    // left.
    OSDrawLine(r.left, r.top, r.right, r.top);
    OSDrawLine(r.right, r.top, r.left, r.bottom);
    OSPopPenState(&pushed);
}

void draw_picture(ReportJob& job, ReportSection& s, const ReportItem& item, const Rect& r)
{
    ItemCallback callback = engine().item_callback;
    // On a picture item this flag hands the drawing to the item callback, with the picture id as
    // last argument. Without a callback nothing is drawn, and the picture is not loaded in either
    // case.
    if (item.flags & item_condense) {
        if (callback)
            (void)callback(job, s, item, r, item.picture_id());
        return;
    }
    MemHandle picture = null_handle;
    // The handle belongs to the job's cache, so it is not freed after drawing. A picture that
    // can't be loaded is left out without an error being passed on.
    if (failed(RPGetPicture(job, item.picture_id(), &picture)))
        return;
    int32_t flags = (item.flags & item_picture_flag_1 ? 1 : 0) | (item.flags & item_inset_right ? 2 : 0);
    (void)OSDrawPictureScaled(picture, r, 72, flags);
}

// Spaced text: one character at a time, `spacing` points apart.
void draw_spaced(const ReportJob& job, std::string_view text, const Rect& r, int32_t alignment)
{
    // The width sum below reads the last character and subtracts one from the size, so empty text
    // must leave here.
    if (text.empty())
        return;
    int32_t scale = job.v_resolution < 150 ? 1 : job.h_resolution / 72; // device pixels per point
    int32_t step = engine().spacing * scale;
    // Every character but the last takes one step, and the last takes its own width. At 300 dots
    // per inch the scale is 300 / 72 = 4; with spacing 10 the step is 40, and five characters
    // ending in one 20 wide take 4 * 40 + 20 = 180.
    int32_t total = OSGetCharWidth(text.back()) + step * static_cast<int32_t>(text.size() - 1);
    int32_t start = r.left;
    // Alignment 1 is right and 2 is centred. For that 180 in a box from 0 to 600, the start is 420
    // or 210. Text wider than the box starts at its left edge instead of before it.
    if (alignment == 1)
        start = std::max(r.left, r.right - total);
    else if (alignment == 2)
        start = std::max(r.left, r.left + (r.width() - total) / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        Rect box{start + step * static_cast<int32_t>(i), r.top, r.right, r.bottom};
        OSDrawTextBox(text.substr(i, 1), box, box_keep_background | box_one_line);
    }
}

void draw_text(const ReportJob& job, const ReportItem& item, std::string_view text, Rect r)
{
    if (item.flags & item_inset_right)
        r.right -= 1;
    // Bits 8 and 9 of the format hold the alignment, which also goes unchanged into the text box
    // flags: 0x0200 gives 2, centred.
    int32_t alignment = static_cast<int32_t>((item.format >> 8) & 3);
    int32_t flags = alignment | box_keep_background | (item.flags & item_wrap ? 0 : box_one_line);
    // Spaced text returns before the wrap and condense handling, so it is one line at its fixed
    // step whatever those flags say.
    if ((item.flags & item_spaced) && engine().spacing != 0) {
        draw_spaced(job, text, r, alignment);
        return;
    }
    CondenseState condensed;
    bool condense = item.flags & item_condense;
    if (condense)
        (void)OSCondenseTextToFit(&condensed, text, r, 0);
    OSDrawTextBox(text, r, flags);
    // Condensing changes drawing state that outlasts the text box call, so it is undone with the
    // same saved state once the text is out.
    if (condense)
        OSUndoCondenseText(&condensed);
}

} // namespace

namespace report {

// The page number, date and time come from the job, and any other kind is looked up as a field in
// the section's record. The bytes are copied, so the value stays valid when the record changes
// later.
std::optional<FieldValue> field_value(ReportJob& job, ReportSection& s, int32_t kind,
                                      std::span<const uint32_t> subscripts)
{
    auto bytes = [](const auto& v) {
        std::vector<uint8_t> out(sizeof v);
        std::memcpy(out.data(), &v, sizeof v);
        return out;
    };
    if (kind == static_cast<int32_t>(ItemKind::page_number))
        return FieldValue{bytes(job.page_number), static_cast<uint16_t>(FieldType::integer)};
    if (kind == static_cast<int32_t>(ItemKind::job_date))
        return FieldValue{bytes(job.when.day), static_cast<uint16_t>(FieldType::date)};
    if (kind == static_cast<int32_t>(ItemKind::job_time))
        return FieldValue{bytes(job.when.time), static_cast<uint16_t>(FieldType::time)};
    FieldDesc desc;
    // A field that would reach past the end of the section's data is treated like one that isn't
    // in the record.
    if (failed(RLResolveField(s.record(), static_cast<uint32_t>(kind), &desc, subscripts)) ||
        desc.offset + desc.size > s.data.size())
        return std::nullopt;
    auto from = s.data.begin() + desc.offset;
    return FieldValue{std::vector<uint8_t>(from, from + desc.size), desc.type_word};
}

} // namespace report

// Converts from 72 units per inch to device pixels, each axis by its own resolution. At 300 dots
// per inch, 36 becomes 36 * 300 / 72 = 150; multiplying before dividing keeps the fraction of 300
// / 72 from being lost.
Rect RPScaleRect(const ReportJob& job, const Rect& r)
{
    Rect out = r;
    if (job.v_resolution != 72)
        out.top = r.top * job.v_resolution / 72, out.bottom = r.bottom * job.v_resolution / 72;
    if (job.h_resolution != 72)
        out.left = r.left * job.h_resolution / 72, out.right = r.right * job.h_resolution / 72;
    return out;
}

Result RPDrawSection(ReportJob& job, ReportSection& s, const Rect* update, int32_t mode)
{
    CurrentSection current(job, s);
    // Cleared before begin-section, so a flag left by the previous section can't suppress this
    // one, while one set during begin-section still counts.
    job.flags &= ~uint32_t{job_section_taken};
    Result result = 0;
    {
        SectionScope scope(job, {0, mode});
        if (!job.character_device())
            draw_items(job, s, update);
        else if (!job.has(skip_drawing))
            result = RPRenderTextSection(job, s);
    }
    // Recorded after end-section and in unscaled units; place_section puts the next floating
    // section below this rectangle.
    job.current = s.placed;
    return result;
}

void RPDrawSectionFrames(ReportJob& job, ReportSection& s)
{
    CurrentSection current(job, s);
    {
        // The first member is 1 for this frames pass and 0 for the drawing pass, which lets the
        // device tell them apart.
        SectionScope scope(job, {1, 0});
        for (const ReportItem& item : s.items) {
            job.item = &item;
            Rect rect;
            OSResolveRelativeRect(item.spec, &rect, s.placed);
            if (!job.has(skip_drawing)) {
                Rect scaled = RPScaleRect(job, rect);
                if (job.has(job_device_draws_items))
                    (void)job.device(job, RPDEV_DRAW_FRAME, param_of(&scaled));
                else
                    RPDrawItemFrame(item, scaled);
            }
            // Takes the unscaled rectangle, also for skipped items; after the loop the section's
            // own rectangle replaces it.
            job.current = rect;
        }
    }
    job.current = s.placed;
}

void RPDrawItem(ReportJob& job, ReportSection& s, const ReportItem& item, const Rect& r)
{
    ItemCallback callback = engine().item_callback;
    // In sample mode the callback sees each item first, and a result of zero or less drops the
    // item together with its frame.
    if (job.has(job_sample_mode) && callback && callback(job, s, item, r, 0) <= 0)
        return;
    if (item.is(ItemKind::spacing)) {
        // The data must hold the four-byte tag and a four-byte number. The number goes into the
        // engine, so it applies to later spaced items too, across sections, until another spacing
        // item changes it.
        if (item.data.size() >= 8 && Tag(load_le<uint32_t>(item.data.data(), 0)) == Tag("__CS"))
            std::memcpy(&engine().spacing, item.data.data() + 4, 4);
    } else if (item.is(ItemKind::cancel_stroke)) {
        draw_cancel_stroke(r);
    } else if (item.is(ItemKind::expression)) {
        run_expression(job, item.code());
    } else if (item.is(ItemKind::frame)) {
        ItemPen pen(item);
        OSFrameRect(r);
    } else if (item.is(ItemKind::line)) {
        ItemPen pen(item);
        OSDrawLine(r.left, r.top, r.right, r.bottom);
    } else if (item.is(ItemKind::picture)) {
        draw_picture(job, s, item, r);
    } else if (item.is(ItemKind::text)) {
        // The clip ends with this branch, so the frame below is drawn outside it.
        DrawStateScope clip(origin_current, region_none, &r, within_current_clip | rect_less_current);
        draw_text(job, item, item.text(), r);
    } else {
        RPDrawItemText(job, s, item, r);
    }
    RPDrawItemFrame(item, r);
}

int32_t RPFormatItemField(ReportJob& job, ReportSection& s, const ReportItem& item, std::string* text)
{
    std::vector<uint32_t> subscripts = item.subscripts();
    std::optional<FieldValue> value = field_value(job, s, item.kind, subscripts);
    if (!value)
        return -1;
    FieldFormat format{item.format};
    size_t width = format.width();
    // Width 0 means as long as the value needs: it is formatted into 255 characters without
    // alignment, then cut to the length returned. A 12-character value gives 12 characters and
    // returns 12, while a width of 8 keeps its padding and returns 8.
    bool whole = width == 0 && !item.is(ItemKind::page_number);
    if (whole)
        format.word = (format.word & ~uint32_t{format_width_bits | format_alignment_bits}) | 255;
    std::string out(std::max<size_t>(format.width(), 1), ' ');
    Result length =
        RLFieldToText(value->bytes.data(), value->type_word, value->bytes.size(), out.data(), format);
    out.resize(format.width());
    // A negative length from a failed conversion becomes 0, giving empty text and a result of 0,
    // not -1.
    if (whole)
        out.resize(static_cast<size_t>(std::clamp<Result>(length, 0, 255)));
    *text = std::move(out);
    return static_cast<int32_t>(width ? width : text->size());
}

void RPDrawItemText(ReportJob& job, ReportSection& s, const ReportItem& item, const Rect& r)
{
    std::string text;
    if (RPFormatItemField(job, s, item, &text) < 0)
        return;
    std::string_view shown = text;
    // The box does the aligning, so padding blanks must go or they would shift the text: a
    // right-aligned "   42" is drawn as "42". Text that is all blanks finds no other character,
    // and the minimum then removes exactly its whole length.
    if (item.format & format_alignment_bits)
        shown.remove_prefix(std::min(shown.find_first_not_of(' '), shown.size()));
    while (!shown.empty() && shown.back() == ' ')
        shown.remove_suffix(1);
    draw_text(job, item, shown, r);
}

void RPDrawItemFrame(const ReportItem& item, const Rect& r)
{
    uint16_t sides = item.flags & item_frame_sides;
    if (!sides)
        return;
    PushedPenState pushed;
    bool own = !(item.flags & item_frame_current_pen);
    if (own)
        OSPushPenState(&pushed, pen_from_solid_black, nullptr);
    if (sides & 1)
        OSDrawLine(r.left, r.top, r.right, r.top);
    // The right and bottom edges lie one unit inside the rectangle: with right at 50 the line is
    // at 49.
    if (sides & 2)
        OSDrawLine(r.right - 1, r.top, r.right - 1, r.bottom);
    if (sides & 4)
        OSDrawLine(r.left, r.bottom - 1, r.right, r.bottom - 1);
    if (sides & 8)
        OSDrawLine(r.left, r.top, r.left, r.bottom);
    if (own)
        OSPopPenState(&pushed);
}

// Looks in the job's cache, then in the picture file if one is set, and otherwise in the engine's
// store chain; a file that lacks the picture does not fall back to the store. The caller must not
// free the handle, which RPFreePictureCache releases.
Result RPGetPicture(ReportJob& job, int32_t id, MemHandle* picture)
{
    for (const CachedPicture& cached : job.pictures)
        if (cached.id == id) {
            *picture = cached.picture;
            return 0;
        }
    MemHandle loaded = null_handle;
    if (job.picture_file) {
        RFEntryHeader key{Tag("pict"), id};
        TRY(RFLoadResource(*job.picture_file, &key, rf_find_through_map, &loaded));
    } else if (SDStore* store = engine().pictures) {
        const SDStore* holder = nullptr;
        Result index = SDFindNodeInChain(*store, Tag("pict"), id, &holder);
        // The index is valid only in the store of the chain where the node was found, so the data
        // is read from holder and not from the first store.
        if (failed(index) || failed(SDGetNodeDataCopy(*const_cast<SDStore*>(holder), index, &loaded)))
            return GEN_ERR_NOT_FOUND;
    } else {
        return GEN_ERR_NOT_FOUND;
    }
    job.pictures.insert(job.pictures.begin(), {id, loaded});
    *picture = loaded;
    return 0;
}

void RPFreePictureCache(ReportJob& job)
{
    for (const CachedPicture& cached : job.pictures)
        MHFreeHandle(cached.picture);
    // Emptied with the handles, so that no later lookup returns a freed picture.
    job.pictures.clear();
}

// Runs an expression without drawing; the section and item are made current for the run and the
// previous ones restored afterwards.
int32_t RPRunItemExpression(ReportJob& job, ReportSection& s, const ReportItem& item)
{
    if (!item.is(ItemKind::expression))
        return 1;
    CurrentSection current(job, s);
    job.item = &item;
    run_expression(job, item.code());
    return 0;
}

} // namespace velto
