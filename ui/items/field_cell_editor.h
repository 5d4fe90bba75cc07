/*
 * Adapts one FieldEditor to the CellEditor interface: simple queries read its model and state
 * directly, while changes to the text go through the FM functions, which keep the flags.
 */
#pragma once
// The field editor as the editor of a grid's current cell.

#include "ui/grid/cell_editor.h"
#include "ui/items/field_editor.h"

namespace velto {

class FieldCellEditor final : public CellEditor
{
public:
    void open(const CellEditSpec& spec, std::string_view text, bool select_all) override;
    void close() override;
    std::string text() const override { return editor_.edit.text(); }
    void replace_text(std::string_view text) override;
    void reset_text(std::string_view text) override;
    bool modified() const override { return editor_.state & editor_modified; }
    void clear_modified() override { (void)FMEditorModified(&editor_, modified_clear); }
    int32_t selection_length() const override { return FMEditorLength(&editor_, length_of_selection); }
    Selection selection() const override
    {
        return {editor_.edit.selection_start(), editor_.edit.selection_end()};
    }

    Result key(uint32_t key_word) override;
    bool edit_key(uint16_t virtual_key, bool shift) override;
    void click(Point where, bool shift) override;
    bool command(int32_t command) override;
    void select_all() override;

    // Takes effect from the next key or command; nothing is redrawn.
    void set_locked(bool locked) override { locked_ = locked; }
    void set_enabled(bool enabled) override { FMSetEditorInactive(&editor_, !enabled); }
    // Passed as both, so the field and current rectangles move together; nothing is redrawn here.
    void move_to(const Rect& rect) override { FMEditorRects(&editor_, nullptr, nullptr, &rect, nullptr); }
    // Brings the tracked length back in line with the text.
    void idle() override { FMEditorIdle(&editor_); }
    void draw() override;

    const FieldEditor& editor() const { return editor_; }

private:
    FieldEditor editor_;
    // Bars typing, Delete and commands other than copy; replace_text and reset_text still work.
    bool locked_ = false;
};

} // namespace velto
