/*
 * Makes fonts and measures, draws and condenses text for the current drawing port. Fonts are
 * objects referred to by handle; the port's state holds the selected handle, the letter spacing,
 * the text colour and the pen position. A request is merged with the selected font in make_font,
 * which turns sizes into pixels. Measuring, string drawing and condensing share text_width, so
 * their widths agree, bar codes included. A font that is set must later be deleted, and pushes
 * must be undone in reverse order.
 */
#include "platform/core/text.h"

#include "platform/files/folders.h"
#include "platform/host/qt/code39.h"
#include "platform/host/qt/port.h"
#include "platform/host/text_draw.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>

namespace velto {

using namespace velto::host;

namespace {

constexpr int32_t fallback_size = 13;
// One flag for the whole process, not for one port. It is read when a font is made, so fonts that
// exist keep their height when it changes.
bool point_scaling = false;

const char* family_name(FontFamily family)
{
    switch (family) {
    case FontFamily::serif:
        return "Liberation Serif";
    case FontFamily::mono:
    // A bar code has no typeface here; the mono font only supplies the metrics that give the bars
    // their height.
    case FontFamily::code39:
        return "Liberation Mono";
    case FontFamily::sans:
        break;
    }
    return "Liberation Sans";
}

QString to_qstring(std::string_view text)
{
    return QString::fromStdString(cp1252_to_utf8(text));
}

// Rounded to the nearest, as the system's multiply-and-divide does.
int32_t mul_div(int32_t value, int32_t times, int32_t by)
{
    // The 64-bit product cannot overflow. Half the divisor is added away from zero because
    // division truncates: 10 * 300 / 72 is 3036 / 72 = 42, and -10 gives -42. The divisor must be
    // positive.
    int64_t product = int64_t{value} * times;
    int64_t half = by / 2;
    return static_cast<int32_t>((product < 0 ? product - half : product + half) / by);
}

// With point scaling on a printer page, sizes are points; otherwise pixels.
bool sizes_in_points()
{
    return point_scaling && !port_is_screen();
}

int32_t pixel_height(int32_t size)
{
    // At 300 dots per inch, 12 points become 3636 / 72 = 50 pixels.
    return sizes_in_points() ? mul_div(size, port_dots_per_inch().y(), 72) : size;
}

// Fields of the request marked keep are taken from the current font. The resulting spec holds the
// height in pixels, whatever unit was asked for.
FontObject make_font(const FontSpec& wanted, const FontObject& current)
{
    FontSpec spec = current.spec;
    int16_t default_size = 0;
    if (wanted.number != keep_face) {
        // The face's own default size is fetched only when a face is named; it replaces a
        // requested size of 0 unless point scaling is on.
        spec.number = wanted.number;
        (void)OSGetFontFace(wanted.number, nullptr, &default_size);
    }
    if (wanted.style != keep_style)
        spec.style = wanted.style;
    // A kept size is already in pixels and must not be scaled again.
    int32_t height = current.height;
    if (wanted.size != keep_size) {
        int32_t size = wanted.size == 0 && default_size && !point_scaling ? default_size : wanted.size;
        height = pixel_height(size);
    }
    // Catches a size of 0 with no default to replace it, as well as negative sizes.
    if (height <= 0)
        height = pixel_height(fallback_size);
    spec.size = static_cast<int16_t>(height);
    QFont font(family_name(font_family(spec.number)));
    font.setPixelSize(height);
    font.setBold(spec.style & style_bold);
    font.setItalic(spec.style & style_italic);
    font.setUnderline(spec.style & style_underline);
    font.setHintingPreference(QFont::PreferFullHinting);
    return {font, spec, height};
}

bool is_code39(const FontObject& font)
{
    return font.spec.number == code39_font;
}

int code39_module(const FontObject& font)
{
    // The width unit of the bars grows with the font: a height of 30 gives 2 pixels. Below 12 the
    // division gives 0, which would leave no bars, hence the minimum of 1.
    return std::max(1, font.height / 12);
}

// The font as the port draws with it: the letter spacing applied.
QFont drawing_font(const DcState& state)
{
    QFont font = current_font(state).font;
    if (state.char_extra)
        font.setLetterSpacing(QFont::AbsoluteSpacing, state.char_extra);
    return font;
}

int32_t text_width(std::string_view text, const DcState& state)
{
    const FontObject& font = current_font(state);
    // Letter spacing plays no part in a bar code's width, so OSCondenseTextToFit can narrow one
    // only through a smaller font.
    if (is_code39(font))
        return code39_width(text, code39_module(font));
    return QFontMetrics(drawing_font(state)).horizontalAdvance(to_qstring(text));
}

// The pen position is the baseline unless a flag says otherwise. For text_top the baseline moves
// down by the ascent, for text_bottom up by the descent; text_top wins if both are set.
int32_t baseline_offset(int32_t flags, const QFontMetrics& metrics)
{
    if (flags & text_top)
        return metrics.ascent();
    if (flags & text_bottom)
        return -metrics.descent();
    return 0;
}

void draw_run(QPainter& painter, std::string_view text, QPoint baseline, const DcState& state)
{
    const FontObject& font = current_font(state);
    painter.setPen(to_qcolor(state.text));
    if (is_code39(font)) {
        // Bars are drawn from their top corner, so the baseline is raised by the ascent and the
        // bars end on it.
        int height = QFontMetrics(font.font).ascent();
        draw_code39(painter, text, baseline - QPoint(0, height), code39_module(font), height);
        return;
    }
    painter.setFont(drawing_font(state));
    painter.drawText(baseline, to_qstring(text));
}

int32_t horizontal_flags(int32_t flags)
{
    int32_t h = flags & (text_right | text_centre);
    // Right and centre together cancel out and the text is drawn from the left.
    return h == (text_right | text_centre) ? 0 : h;
}

} // namespace

QFont host::qt_font_of(const FontSpec& spec)
{
    // Fields marked keep are filled from the font of a default state, not from the port in use.
    return make_font(spec, current_font(DcState{})).font;
}

Result OSAddPrivateFonts()
{
    char folder[512];
    Result found = FAGetResourceFolderPath(folder, sizeof folder);
    if (found < 0)
        return found;
    // "Fonts" is joined on directly, so the folder path must end with a separator. A folder that
    // does not exist lists no files and gives 0.
    QDir fonts(QString::fromLocal8Bit(folder) + "Fonts");
    // No one needs telling: Qt hands new fonts to every widget itself.
    Result last = 0;
    // A font that fails to load does not stop the others; the error is returned once all have been
    // tried.
    for (const QString& name : fonts.entryList(QDir::Files, QDir::Name))
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) < 0)
            last = GEN_ERR_BAD_FORMAT;
    return last;
}

// Adds a new object on each call, even for a null spec, which copies the current font. The font
// selected before is not deleted; that stays with the caller.
DrawObject OSSetFont(const FontSpec* spec)
{
    FontSpec keep_all{keep_face, keep_style, keep_size};
    DcState& state = port_dc().state;
    DrawObject font = add_object(make_font(spec ? *spec : keep_all, current_font(state)));
    state.font = font;
    count(DrawCounter::fonts, 1);
    return font;
}

void OSDeleteFont(DrawObject font)
{
    if (!find<FontObject>(font) || font == stock_font())
        return;
    // The port must not go on naming a removed object, so it falls back to the stock font.
    if (port_dc().state.font == font)
        port_dc().state.font = stock_font();
    remove_object(font);
    count(DrawCounter::fonts, -1);
}

void OSGetFont(FontSpec* spec)
{
    // The size given back is the pixel height, and the number is looked up by face name instead of
    // being copied from the stored spec.
    const FontObject& font = current_font(port_dc().state);
    std::string face;
    (void)OSGetFontFace(font.spec.number, &face, nullptr);
    *spec = {static_cast<uint8_t>(OSFindFontByFace(face)), font.spec.style,
             static_cast<int16_t>(font.height)};
}

DrawObject OSPushFont(SavedFont* saved, const FontSpec* spec)
{
    // Must be read before OSSetFont, which overwrites the selection.
    saved->previous = port_dc().state.font;
    saved->pushed = OSSetFont(spec);
    return saved->pushed;
}

void OSPopFont(SavedFont* saved)
{
    // Selecting the previous font first matters: OSDeleteFont would otherwise find the pushed one
    // in use and select the stock font.
    port_dc().state.font = saved->previous;
    OSDeleteFont(saved->pushed);
    saved->pushed = no_object;
}

void OSSaveFont(DrawObject* out)
{
    *out = port_dc().state.font;
}

void OSRestoreFont(DrawObject saved)
{
    // Only selects; the font in use until now is not deleted, unlike in OSPopFont.
    port_dc().state.font = saved;
}

int32_t OSSetFontPointScaling(int32_t on)
{
    bool previous = point_scaling;
    point_scaling = on != 0;
    return previous;
}

int32_t OSGetFontMetrics(FontMetrics* out)
{
    const FontObject& font = current_font(port_dc().state);
    QFontMetrics metrics(font.font);
    // The amount by which ascent and descent exceed the nominal height: 12 + 3 over a height of 13
    // gives 2. It is held at 0 for a font that is smaller than its nominal height.
    int32_t internal = std::max(0, metrics.ascent() + metrics.descent() - font.height);
    int32_t leading = internal + std::max(0, metrics.leading());
    *out = {metrics.ascent(), metrics.descent(), metrics.horizontalAdvance(QLatin1Char('M')), leading,
            metrics.ascent() + metrics.descent() + leading};
    return 1;
}

int32_t OSGetCharWidth(char c)
{
    return text_width(std::string_view(&c, 1), port_dc().state);
}

int32_t OSMeasureText(std::string_view text, Rect* rect)
{
    const DcState& state = port_dc().state;
    int32_t width = text_width(text, state);
    if (rect)
        *rect = {0, 0, width, QFontMetrics(drawing_font(state)).height()};
    return width;
}

int32_t OSDrawString(std::string_view text, int32_t flags)
{
    Dc& dc = port_dc();
    int32_t width = text_width(text, dc.state);
    QPoint at = dc.state.position;
    int32_t h = horizontal_flags(flags);
    // With a width of 40 and the pen at 100, right-aligned text starts at 60, centred text at 80
    // and other text at 100.
    int32_t left = h == text_right ? at.x() - width : h == text_centre ? at.x() - width / 2 : at.x();
    QFontMetrics metrics(drawing_font(dc.state));
    if (PortPainter painter{dc})
        draw_run(*painter, text, QPoint(left, at.y() + baseline_offset(flags, metrics)), dc.state);
    // The pen ends at the far side of the text, ready for the next run: 140 for left and 60 for
    // right in that example. Centred text leaves it in place. It moves even when no painter could
    // be had.
    if (h == 0)
        dc.state.position.rx() += width;
    else if (h == text_right)
        dc.state.position.rx() -= width;
    return flags & text_answer_width ? width : 0;
}

void OSDrawChar(char c)
{
    (void)OSDrawString(std::string_view(&c, 1), 0);
}

void OSDrawTextBox(std::string_view text, const Rect& rect, int32_t flags)
{
    if (!(flags & box_keep_background))
        OSEraseRect(rect);
    Dc& dc = port_dc();
    // One star per byte, which is one per character in this single-byte encoding.
    std::string shown = flags & box_secret ? std::string(text.size(), '*') : std::string(text);
    int align = flags & box_centre ? Qt::AlignHCenter : flags & box_right ? Qt::AlignRight : Qt::AlignLeft;
    int wrap = flags & box_one_line ? Qt::TextSingleLine : Qt::TextWordWrap;
    if (PortPainter painter{dc}) {
        painter->setPen(to_qcolor(dc.state.text));
        painter->setFont(drawing_font(dc.state));
        QRect box(rect.left + 1, rect.top, rect.width() - 1, rect.height());
        painter->drawText(box, align | Qt::AlignTop | wrap, to_qstring(shown));
    }
}

// Tries tighter letter spacing first, then a smaller font, and returns 0 for no change, 1 for
// spacing or 2 for font. What was changed is kept in the state for OSUndoCondenseText; on 0 the
// port is as it was.
int32_t OSCondenseTextToFit(CondenseState* state, std::string_view text, const Rect& rect, Param value)
{
    state->mode = CondenseMode::none;
    state->value = value;
    if (text.empty())
        return 0;
    DcState& dc = port_dc().state;
    int32_t width = text_width(text, dc);
    if (rect.width() == 0 || width == 0 || width <= rect.width())
        return 0;
    // Pixels to take from each character: 10 characters 119 wide in a box of 100 give 20 / 10 = 2.
    // More than a quarter of the width of "A" would crowd the letters, so the font is tried
    // instead.
    int32_t reduction = (width - rect.width() + 1) / static_cast<int32_t>(text.size());
    state->previous_spacing = dc.char_extra;
    if (reduction <= std::max(1, text_width("A", dc) / 4)) {
        dc.char_extra = state->previous_spacing - reduction;
        // Measured again, because the division rounds down and may leave the text too wide.
        if (text_width(text, dc) <= rect.width()) {
            state->mode = CondenseMode::spacing;
            return 1;
        }
    }
    // The font is tried with the original spacing, so the two measures do not add up.
    dc.char_extra = state->previous_spacing;
    // Scales the height by the ratio of the widths, rounded down: 16 * 100 / 150 gives 10.
    int32_t size = current_font(dc).height * rect.width() / width;
    if (size <= 1)
        return 0;
    FontSpec smaller{keep_face, keep_style, static_cast<int16_t>(size)};
    (void)OSPushFont(&state->font, &smaller);
    if (text_width(text, port_dc().state) <= rect.width()) {
        state->mode = CondenseMode::font;
        return 2;
    }
    OSPopFont(&state->font);
    return 0;
}

void OSUndoCondenseText(CondenseState* state)
{
    if (state->mode == CondenseMode::spacing)
        port_dc().state.char_extra = state->previous_spacing;
    else if (state->mode == CondenseMode::font)
        OSPopFont(&state->font);
    // A second call then does nothing, so the font is not popped twice.
    state->mode = CondenseMode::none;
}

} // namespace velto
